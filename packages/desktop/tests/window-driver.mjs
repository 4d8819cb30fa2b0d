// Drives the real desktop window from a test, over W3C WebDriver.
//
// The host is started with the test-only setting KOR_TEST_WEBDRIVER=1, which lets WebKit
// automation into its one window, and with WEBKIT_INSPECTOR_SERVER naming a free loopback
// port. WebKitWebDriver (Debian package webkit2gtk-driver) then attaches to that port with
// --target, so the test keeps the host process itself: its output, its exit, its children.
//
//   const window = await WindowDriver.launch({ host: 'dist/korvane/korvane', env })
//   const button = await window.find('button[type=submit]')
//   await window.type(await window.find('#name'), 'Ada')
//   await window.click(button)
//   const title = await window.eval('return document.title')
//   const png = await window.screenshot()
//   const { code } = await window.close()   // closes the window; the host exits
//
// Needs a display (xvfb-run).

import { spawn } from 'node:child_process'
import { readFileSync } from 'node:fs'
import { createServer, connect } from 'node:net'
import { setTimeout as sleep } from 'node:timers/promises'

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf'

// A loopback port nothing listens on, for programs that must be told their port before
// they start (the packaged server named by the manifest, the web inspector, WebKitWebDriver).
// It is picked below the range the system hands out for port 0, so no program that asks for
// port 0 (every other test's server) can take it between the check and its use; and never
// the same one twice in a process.
const handedOut = new Set()
function portZeroRangeStart() {
  try {
    return Number(readFileSync('/proc/sys/net/ipv4/ip_local_port_range', 'utf8').trim().split(/\s+/)[0])
  } catch {
    return 32768
  }
}
function canListen(port) {
  return new Promise((resolve) => {
    const server = createServer()
    server.once('error', () => resolve(false))
    server.listen(port, '127.0.0.1', () => server.close(() => resolve(true)))
  })
}
export async function freePort() {
  const lowest = 10000
  const highest = portZeroRangeStart() - 1
  for (;;) {
    const port = lowest + Math.floor(Math.random() * (highest - lowest))
    if (handedOut.has(port) || !(await canListen(port))) continue
    handedOut.add(port)
    return port
  }
}

export function isListening(port, host = '127.0.0.1') {
  return new Promise((resolve) => {
    const socket = connect({ port, host })
    socket.once('connect', () => {
      socket.destroy()
      resolve(true)
    })
    socket.once('error', () => resolve(false))
  })
}

export async function waitUntil(check, { timeoutMs = 30000, intervalMs = 100, what = 'condition' } = {}) {
  const deadline = Date.now() + timeoutMs
  for (;;) {
    const value = await check()
    if (value) return value
    if (Date.now() > deadline) throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}`)
    await sleep(intervalMs)
  }
}

// A started program with its output collected and its exit awaitable.
export function startProcess(command, args, { env, cwd } = {}) {
  const child = spawn(command, args, { env, cwd, stdio: ['ignore', 'pipe', 'pipe'] })
  const output = { stdout: '', stderr: '' }
  child.stdout.on('data', (chunk) => (output.stdout += chunk))
  child.stderr.on('data', (chunk) => (output.stderr += chunk))
  const exited = new Promise((resolve) => {
    child.once('exit', (code, signal) => resolve({ code, signal, ...output }))
  })
  return { child, output, exited }
}

export class WindowDriver {
  #host
  #driver
  #base
  #session

  constructor(host, driver, base, session) {
    this.#host = host
    this.#driver = driver
    this.#base = base
    this.#session = session
  }

  // Starts the host with automation enabled and opens a WebDriver session on its window.
  static async launch({ host, args = [], env = process.env, cwd, sessionTimeoutMs = 150000 }) {
    const inspectorPort = await freePort()
    const driverPort = await freePort()
    const hostProcess = startProcess(host, args, {
      cwd,
      env: {
        ...env,
        KOR_TEST_WEBDRIVER: '1',
        WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${inspectorPort}`,
        // Where no GPU renders (Xvfb) the host picks WebKit's plain renderer, with which
        // WebKit's own screenshot of the page (WebDriver's) can hang while the screen itself
        // shows the page. Driven windows keep WebKit's default renderer unless a test asks;
        // window.test.mjs starts one undriven with the host's choice and reads the screen.
        WEBKIT_DISABLE_DMABUF_RENDERER: env.WEBKIT_DISABLE_DMABUF_RENDERER ?? '0',
      },
    })
    let driverProcess
    try {
      await Promise.race([
        waitUntil(() => isListening(inspectorPort), { timeoutMs: 30000, what: 'the host inspector port' }).catch(
          (error) => {
            throw new Error(`${error.message}; host output so far: ${JSON.stringify(hostProcess.output)}`)
          },
        ),
        hostProcess.exited.then((exit) => {
          throw new Error(`the host exited before its window was drivable: ${JSON.stringify(exit)}`)
        }),
      ])
      driverProcess = startProcess(
        'WebKitWebDriver',
        [`--port=${driverPort}`, `--target=127.0.0.1:${inspectorPort}`],
        { env },
      )
      await waitUntil(() => isListening(driverPort), { timeoutMs: 30000, what: 'WebKitWebDriver' })
      const base = `http://127.0.0.1:${driverPort}`
      // A host whose event loop is busy answers late; give it time.
      const created = await request(base, 'POST', '/session', { capabilities: { alwaysMatch: {} } }, sessionTimeoutMs)
      return new WindowDriver(hostProcess, driverProcess, base, created.sessionId)
    } catch (error) {
      await Promise.all([stopProcess(hostProcess), driverProcess && stopProcess(driverProcess)])
      throw error
    }
  }

  get host() {
    return this.#host
  }

  async #command(method, path, body) {
    return request(this.#base, method, `/session/${this.#session}${path}`, body)
  }

  async find(selector) {
    const found = await this.#command('POST', '/element', { using: 'css selector', value: selector })
    return found[ELEMENT]
  }

  async findAll(selector) {
    const found = await this.#command('POST', '/elements', { using: 'css selector', value: selector })
    return found.map((element) => element[ELEMENT])
  }

  // Waits until the selector matches, for pages that render after loading data.
  async waitFor(selector, { timeoutMs = 30000 } = {}) {
    return waitUntil(async () => (await this.findAll(selector))[0], { timeoutMs, what: selector })
  }

  async click(element) {
    await this.#command('POST', `/element/${element}/click`, {})
  }

  async clear(element) {
    await this.#command('POST', `/element/${element}/clear`, {})
  }

  async type(element, text) {
    await this.#command('POST', `/element/${element}/value`, { text })
  }

  async text(element) {
    return this.#command('GET', `/element/${element}/text`)
  }

  // Runs `script` as a function body in the page; returns what it returns.
  async eval(script, ...args) {
    return this.#command('POST', '/execute/sync', { script, args })
  }

  // Like eval, but the script ends by calling its last argument with the result.
  async evalAsync(script, ...args) {
    return this.#command('POST', '/execute/async', { script, args })
  }

  async navigate(url) {
    await this.#command('POST', '/url', { url })
  }

  async url() {
    return this.#command('GET', '/url')
  }

  async setWindowRect(rect) {
    return this.#command('POST', '/window/rect', rect)
  }

  // PNG of the web view.
  async screenshot() {
    return Buffer.from(await this.#command('GET', '/screenshot'), 'base64')
  }

  // Closes the window the way a user does; resolves with the host's exit.
  async close({ timeoutMs = 30000 } = {}) {
    await this.#command('DELETE', '/window').catch(() => {})
    const exit = await Promise.race([this.#host.exited, sleep(timeoutMs).then(() => null)])
    await stopProcess(this.#driver)
    if (exit === null) {
      await stopProcess(this.#host)
      throw new Error('the host did not exit after its window was closed')
    }
    this.#host.child.stdout.destroy()
    this.#host.child.stderr.destroy()
    return exit
  }

  // Ends everything without closing the window (cleanup after a failure). The host
  // treats SIGTERM like a closed window, so the server it started is stopped too.
  async kill() {
    await Promise.all([stopProcess(this.#host), stopProcess(this.#driver)])
  }
}

// SIGTERM, then SIGKILL if it is still there after `graceMs`. Its output pipes are closed
// either way: a child the process left behind may still hold them.
export async function stopProcess({ child, exited }, graceMs = 10000) {
  if (child.exitCode === null && child.signalCode === null) {
    child.kill('SIGTERM')
    const ended = await Promise.race([exited.then(() => true), sleep(graceMs).then(() => false)])
    if (!ended) child.kill('SIGKILL')
  }
  const exit = await exited
  child.stdout.destroy()
  child.stderr.destroy()
  return exit
}

async function request(base, method, path, body, timeoutMs = 60000) {
  const response = await fetch(base + path, {
    method,
    headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(timeoutMs),
  })
  const answer = await response.json().catch(() => ({}))
  if (!response.ok || answer.value?.error) {
    throw new Error(`WebDriver ${method} ${path}: ${response.status} ${JSON.stringify(answer.value)}`)
  }
  return answer.value
}
