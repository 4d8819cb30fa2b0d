// Shared set-up of the window tests: a private home (profile, downloads, logs) and a
// packaged layout of the host.

import { execFileSync, spawn } from 'node:child_process'
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { setTimeout as sleep } from 'node:timers/promises'

import { processesWithEnvironment } from '../process-tree.mjs'
import { waitUntil } from '../window-driver.mjs'

export const paths = {
  root: required('KORVANE_ROOT'),
  build: required('KORVANE_BUILD_DIR'),
  host: required('KORVANE_DESKTOP_HOST'),
  fakeStack: required('KORVANE_FAKE_STACK'),
  screenshotTool: required('KORVANE_SCREENSHOT_TOOL'),
  artifacts: required('KORVANE_TEST_ARTIFACTS'),
}

function required(name) {
  const value = process.env[name]
  if (!value) throw new Error(`${name} is not set (the window tests run from CTest)`)
  return value
}

// Registers `cleanup` to run after the test, later registrations first (a window is
// closed before the folder it writes into is removed).
const cleanups = new WeakMap()
export function defer(t, cleanup) {
  if (!cleanups.has(t)) {
    cleanups.set(t, [])
    t.after(async () => {
      for (const run of cleanups.get(t).reverse()) await run()
    })
  }
  cleanups.get(t).push(cleanup)
}

// A home of its own: the web view profile, the Downloads folder and the start-up log
// (under the temporary folder, as LOCALAPPDATA is unset) all land inside it.
export function privateHome(t) {
  const home = mkdtempSync(join(tmpdir(), 'korvane-window-'))
  // The web view's helper processes outlive a host that was killed by a while (seconds on a
  // loaded machine), writing their caches into the home; it is removed once they are gone.
  defer(t, async () => {
    const helpers = () => processesWithEnvironment(`HOME=${home}`)
    await waitUntil(() => helpers().length === 0, { timeoutMs: 30000, what: 'the processes of the home to end' }).catch(
      () => helpers().forEach((pid) => isAlive(pid) && process.kill(pid, 'SIGKILL')),
    )
    rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 })
  })
  const dirs = {
    home,
    data: join(home, 'data'),
    cache: join(home, 'cache'),
    config: join(home, 'config'),
    temp: join(home, 'tmp'),
    downloads: join(home, 'Downloads'),
  }
  for (const dir of [dirs.data, dirs.cache, dirs.config, dirs.temp]) mkdirSync(dir, { recursive: true })
  const env = { ...process.env }
  for (const name of Object.keys(env)) {
    if (name.startsWith('KOR_') || name === 'LOCALAPPDATA' || name === 'XDG_DOWNLOAD_DIR') delete env[name]
  }
  Object.assign(env, {
    HOME: home,
    XDG_DATA_HOME: dirs.data,
    XDG_CACHE_HOME: dirs.cache,
    XDG_CONFIG_HOME: dirs.config,
    TMPDIR: dirs.temp,
    KOR_DATA_DIR: join(home, 'korvane-data'),
    // Nothing the tests look at; the web view's helper processes write it late.
    MESA_SHADER_CACHE_DISABLE: 'true',
    // A start-up failure then ends the host instead of waiting on its dialog.
    KOR_TEST_DIALOG_AUTO_DISMISS_MS: '2000',
  })
  return { dirs, env, logPath: join(dirs.temp, 'Korvane', 'logs', 'desktop-startup.log') }
}

// A packaged layout whose "server" is the fake-stack helper listening on `port`.
export function fakePackage(home, { port, server = 'bin/korvane-server' }) {
  const dir = join(home.dirs.home, 'package')
  const runtime = join(dir, 'gen', 'runtime')
  mkdirSync(join(runtime, 'bin'), { recursive: true })
  mkdirSync(join(runtime, 'scrapers'), { recursive: true })
  copyFileSync(paths.host, join(dir, 'korvane'))
  execFileSync('chmod', ['+x', join(dir, 'korvane')])
  for (const name of ['korvane-server', 'korvane-runner']) {
    copyFileSync(paths.fakeStack, join(runtime, 'bin', name))
    execFileSync('chmod', ['+x', join(runtime, 'bin', name)])
  }
  writeManifest(runtime, { server, port })
  return { dir, host: join(dir, 'korvane'), runtime }
}

export function writeManifest(runtime, { server, port }) {
  writeFileSync(
    join(runtime, 'manifest.json'),
    JSON.stringify({
      serverExecutable: server,
      scriptRunnerExecutable: 'bin/korvane-runner',
      scraperDir: 'scrapers',
      serverHost: '127.0.0.1',
      serverPort: port,
      corsOrigins: ['korvane://localhost'],
    }),
  )
}

// A screenshot of the whole X screen `display`; returns how many colours it holds.
// The web view paints into X a little after WebKit reports the frame, so the screen is
// read again until it shows more than a blank background (or the wait runs out); on a
// loaded two-core machine that took more than ten seconds.
export async function screenshotScreen(name, display, { minColours = 8, timeoutMs = 30000 } = {}) {
  mkdirSync(paths.artifacts, { recursive: true })
  const file = join(paths.artifacts, name)
  const env = { ...process.env, DISPLAY: display }
  const read = () => ({ file, ...JSON.parse(execFileSync(paths.screenshotTool, [file], { encoding: 'utf8', env })) })
  const deadline = Date.now() + timeoutMs
  let report = read()
  while (report.colours <= minColours && Date.now() < deadline) {
    await sleep(200)
    report = read()
  }
  return report
}

// An X screen of the test's own, so that what is read from it can only be its own window
// (CTest runs two window tests at once on the shared display). Resolves to its name.
export async function privateDisplay(t) {
  const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1200x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'inherit', 'pipe'],
  })
  defer(t, () => server.kill())
  let written = ''
  for await (const chunk of server.stdio[3]) {
    written += chunk
    if (written.includes('\n')) return `:${written.trim()}`
  }
  throw new Error('Xvfb ended without naming its display')
}

export function saveArtifact(name, bytes) {
  mkdirSync(paths.artifacts, { recursive: true })
  writeFileSync(join(paths.artifacts, name), bytes)
  return join(paths.artifacts, name)
}

export function readLogRecords(logPath) {
  const text = readFileSync(logPath, 'utf8')
  return text.split(/^(?=\[\d+\] )/m).filter(Boolean)
}

// Waits until the client has mounted and rendered its first screen.
export async function waitForClient(window) {
  await window.waitFor('#app')
  await waitUntil(
    () =>
      window.eval(
        "return document.readyState === 'complete' && document.querySelector('#app').children.length > 0",
      ),
    { what: 'the client to render' },
  )
  // Two animation frames: what was rendered has also been painted.
  await window.evalAsync(
    'const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)))',
  )
}

export function isAlive(pid) {
  try {
    process.kill(pid, 0)
    return true
  } catch {
    return false
  }
}
