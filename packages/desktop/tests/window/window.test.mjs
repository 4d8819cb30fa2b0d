// The real window on the embedded client, driven over WebDriver. The packaged "server" is
// the fake-stack helper on a free port, so these tests need no fixed port.

import assert from 'node:assert/strict'
import { existsSync, readFileSync, readdirSync } from 'node:fs'
import { createServer } from 'node:http'
import { join } from 'node:path'
import { test } from 'node:test'

import { WindowDriver, freePort, isListening, startProcess, stopProcess, waitUntil } from '../window-driver.mjs'
import { commandName, descendants, environmentOf } from '../process-tree.mjs'
import { distinctColours } from './png.mjs'
import {
  defer,
  fakePackage,
  isAlive,
  privateDisplay,
  privateHome,
  saveArtifact,
  screenshotScreen,
  waitForClient,
} from './fixture.mjs'

async function launch(t, home, pkg, extraEnv = {}) {
  const window = await WindowDriver.launch({
    host: pkg.host,
    env: { ...home.env, FAKE_STACK_RECORD: join(home.dirs.home, 'server.txt'), ...extraEnv },
  })
  defer(t, () => window.kill())
  await waitForClient(window)
  return window
}

function serverPid(home) {
  return Number(/^pid=(\d+)$/m.exec(readFileSync(join(home.dirs.home, 'server.txt'), 'utf8'))[1])
}

const renderNodeHere = () => existsSync('/dev/dri') && readdirSync('/dev/dri').some((name) => name.startsWith('renderD'))

test('without GPU rendering the host gives the web view the plain renderer, and the window paints', async (t) => {
  if (renderNodeHere()) return t.skip('this machine has a GPU render node: WebKit keeps its default renderer')
  const home = privateHome(t)
  const pkg = fakePackage(home, { port: await freePort() })
  const display = await privateDisplay(t)
  const env = { ...home.env, DISPLAY: display }
  delete env.WEBKIT_DISABLE_DMABUF_RENDERER
  const host = startProcess(pkg.host, [], { env })
  defer(t, () => stopProcess(host))
  const screen = await screenshotScreen('window-plain-renderer.png', display)
  assert.ok(screen.colours > 8, `the screen shows the page (${screen.file})`)
  const web = descendants(host.child.pid).find((pid) => commandName(pid).startsWith('WebKitWebProces'))
  assert.ok(web, 'the web view runs its web process')
  assert.ok(environmentOf(web).includes('WEBKIT_DISABLE_DMABUF_RENDERER=1'), 'the web process was started with the plain renderer')
})

test('the window shows the embedded client and closing it stops the server', async (t) => {
  const home = privateHome(t)
  const port = await freePort()
  const pkg = fakePackage(home, { port })
  // Read from a screen of its own: on the shared one another test's window may lie over it.
  const display = await privateDisplay(t)
  const window = await launch(t, home, pkg, { DISPLAY: display })

  const page = await window.eval(
    'return { entry: performance.getEntriesByType("navigation")[0].name, secure: window.isSecureContext, origin: location.origin }',
  )
  assert.deepEqual(page, { entry: 'korvane://localhost/', secure: true, origin: 'korvane://localhost' })
  assert.match(await window.eval('return document.title'), /^Korvane/)
  const shot = await window.screenshot()
  saveArtifact('window-client.png', shot)
  assert.ok(distinctColours(shot) > 8, 'the web view shows a rendered page')
  const screen = await screenshotScreen('window-screen.png', display)
  assert.ok(screen.colours > 8, `the screen shows the window (${screen.file})`)

  const pid = serverPid(home)
  assert.ok(isAlive(pid))
  const exit = await window.close()
  assert.equal(exit.code, 0)
  assert.match(exit.stdout, /Korvane desktop host: bundled ui active, server on http:\/\/127\.0\.0\.1:\d+\n$/)
  await waitUntil(() => !isAlive(pid), { what: 'the server to be stopped' })
  assert.equal(await isListening(port), false)
})

test('client routes are answered with the entry page and the policy blocks other origins', async (t) => {
  const home = privateHome(t)
  const pkg = fakePackage(home, { port: await freePort() })
  const window = await launch(t, home, pkg)

  const pages = await window.evalAsync(
    `const done = arguments[arguments.length - 1];
     const read = (path) => fetch(path).then(async (r) => [r.status, r.headers.get('content-type'), await r.text()]);
     Promise.all(['/index.html', '/automation/runs/abc', '/jobs/42'].map(read)).then(done);`,
  )
  assert.equal(pages[0][0], 200)
  assert.equal(pages[0][1], 'text/html; charset=utf-8')
  assert.deepEqual(pages[1], pages[0], 'a client route is answered with the entry page')
  assert.deepEqual(pages[2], pages[0])
  await window.navigate('korvane://localhost/automation/runs/abc')
  await waitForClient(window)

  // A real listener, so that only the policy can stop the request.
  const other = createServer((request, response) => response.end('reached'))
  await new Promise((resolve) => other.listen(0, '127.0.0.1', resolve))
  t.after(() => other.close())
  const blocked = await window.evalAsync(
    `const done = arguments[arguments.length - 1];
     const violation = new Promise((resolve) => {
       document.addEventListener('securitypolicyviolation', (e) => resolve(e.violatedDirective), { once: true });
       setTimeout(() => resolve('no violation reported within 10 s'), 10000);
     });
     fetch(arguments[0]).then(() => 'reached', () => 'failed')
       .then(async (outcome) => done({ outcome, violations: [await violation] }));`,
    `http://127.0.0.1:${other.address().port}/`,
  )
  assert.deepEqual(blocked, { outcome: 'failed', violations: ['connect-src'] })
})

test('a download is saved into Downloads under a name of its own', async (t) => {
  const home = privateHome(t)
  const pkg = fakePackage(home, { port: await freePort() })
  const window = await launch(t, home, pkg)

  const download = `const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([arguments[0]], { type: 'text/plain' }));
    link.download = 'backup.json';
    document.body.append(link);
    link.click();
    link.remove();`
  await window.eval(download, 'first')
  await waitUntil(() => existsSync(join(home.dirs.downloads, 'backup.json')), { what: 'the first download' })
  await window.eval(download, 'second')
  const second = join(home.dirs.downloads, 'backup (1).json')
  await waitUntil(() => existsSync(second) && readFileSync(second, 'utf8') === 'second', {
    what: 'the second download',
  })
  assert.equal(readFileSync(join(home.dirs.downloads, 'backup.json'), 'utf8'), 'first')
  assert.deepEqual(readdirSync(home.dirs.downloads).sort(), ['backup (1).json', 'backup.json'])
})

test('web storage survives a restart of the window', async (t) => {
  const home = privateHome(t)
  const pkg = fakePackage(home, { port: await freePort() })
  const first = await launch(t, home, pkg)
  await first.eval("localStorage.setItem('kor-probe', 'kept across restarts')")
  assert.equal((await first.close()).code, 0)
  assert.ok(existsSync(join(home.dirs.data, 'com.korvane.desktop')), 'the profile lives in the identifier folder')

  const second = await launch(t, home, pkg)
  assert.equal(await second.eval("return localStorage.getItem('kor-probe')"), 'kept across restarts')
  await second.close()
})

test('the window opens at 1440 × 960 and refuses to shrink below 960 × 640', async (t) => {
  const home = privateHome(t)
  const pkg = fakePackage(home, { port: await freePort() })
  const window = await launch(t, home, pkg)
  assert.deepEqual(await window.eval('return [window.innerWidth, window.innerHeight]'), [1440, 960])
  await window.setWindowRect({ width: 400, height: 300 })
  await waitUntil(async () => (await window.eval('return window.innerWidth')) !== 1440, {
    what: 'the resize',
  })
  const [width, height] = await window.eval('return [window.innerWidth, window.innerHeight]')
  assert.ok(width >= 960 && height >= 640, `${width} × ${height}`)
  assert.equal((await window.close()).code, 0)
})
