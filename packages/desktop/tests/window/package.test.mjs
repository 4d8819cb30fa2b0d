// The Debian package as a user installs it: `scripts/package` on this build writes the
// stripped app, its debug information beside it, and the .deb; the .deb declares its
// dependencies, carries a valid desktop entry and an icon, and the program unpacked from it
// starts the real server and shows the client under Xvfb.

import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { existsSync, mkdtempSync, readdirSync, readlinkSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { test } from 'node:test'

import { WindowDriver, isListening, waitUntil } from '../window-driver.mjs'
import { defer, paths, privateHome, waitForClient } from './fixture.mjs'

const run = (program, args) => execFileSync(program, args, { encoding: 'utf8' })
const sections = (file) => run('readelf', ['--section-headers', '--wide', file])
const PROGRAMS = ['korvane', 'gen/runtime/bin/korvane-server', 'gen/runtime/bin/korvane-runner', 'gen/runtime/bin/korvane-documents.so']

test('make package writes a stripped app, its debug information beside it, and a .deb that runs', async (t) => {
  assert.equal(await isListening(3000), false, 'port 3000 must be free for this test')
  const home = privateHome(t)
  const out = join(home.dirs.home, 'dist')
  const pkg = join(out, 'korvane')
  execFileSync(join(paths.root, 'scripts', 'package'), [paths.build, pkg], { stdio: 'ignore' })

  for (const program of PROGRAMS) {
    const name = program.split('/').pop()
    assert.doesNotMatch(sections(join(pkg, program)), /\.debug_info|\.symtab/, `${program} is stripped`)
    assert.match(sections(join(pkg, program)), /\.gnu_debuglink/, `${program} names its debug file`)
    assert.match(sections(join(`${pkg}-debug`, `${name}.debug`)), /\.debug_info/, `${name}.debug is kept beside`)
  }

  const debs = readdirSync(out).filter((name) => name.endsWith('.deb'))
  assert.deepEqual(debs, ['korvane_0.1.0_amd64.deb'])
  const deb = join(out, debs[0])
  const info = run('dpkg-deb', ['--info', deb])
  assert.match(info, /^ Package: korvane$/m)
  assert.match(info, /^ Version: 0\.1\.0$/m)
  const depends = /^ Depends: (.*)$/m.exec(info)?.[1] ?? ''
  for (const library of ['libwebkit2gtk-4.1-0', 'libgtk-3-0', 'libsqlite3-0', 'libcurl4', 'libnettle8', 'libbrotli1', 'libespeak-ng1', 'libpangocairo-1.0-0', 'libzip4']) {
    assert.ok(depends.includes(library), `depends on ${library}: ${depends}`)
  }
  assert.match(info, /^ Recommends: .*xdg-utils/m)

  const contents = run('dpkg-deb', ['--contents', deb])
  for (const entry of [
    './opt/korvane/korvane',
    './opt/korvane/gen/runtime/manifest.json',
    './opt/korvane/gen/runtime/bin/korvane-server',
    './opt/korvane/gen/runtime/bin/korvane-runner',
    './opt/korvane/gen/runtime/bin/korvane-documents.so',
    './usr/bin/korvane -> /opt/korvane/korvane',
    './usr/share/applications/com.korvane.desktop.desktop',
    './usr/share/icons/hicolor/scalable/apps/com.korvane.desktop.svg',
  ]) {
    assert.ok(contents.includes(entry), `the package holds ${entry}`)
  }
  assert.doesNotMatch(contents, /\.debug\b/, 'no debug information in the package')

  const unpacked = mkdtempSync(join(tmpdir(), 'korvane-deb-'))
  defer(t, () => rmSync(unpacked, { recursive: true, force: true }))
  execFileSync('dpkg-deb', ['-x', deb, unpacked])
  const entry = join(unpacked, 'usr/share/applications/com.korvane.desktop.desktop')
  run('desktop-file-validate', [entry]) // throws on any error it reports
  assert.equal(readlinkSync(join(unpacked, 'usr/bin/korvane')), '/opt/korvane/korvane')
  assert.ok(existsSync(join(unpacked, 'usr/share/icons/hicolor/scalable/apps/com.korvane.desktop.svg')))

  const window = await WindowDriver.launch({ host: join(unpacked, 'opt/korvane/korvane'), env: home.env })
  defer(t, () => window.kill())
  await waitForClient(window)
  assert.equal(await window.eval('return location.origin'), 'korvane://localhost')
  assert.match(window.host.output.stdout, /Korvane desktop host: bundled ui active, server on http:\/\/127\.0\.0\.1:3000\n/)
  assert.equal((await window.close()).code, 0)
  await waitUntil(async () => !(await isListening(3000)), { timeoutMs: 10000, what: 'the server to stop' })
})
