// Desktop start-up (make bench): from exec of the packaged host to the first painted frame
// of the client in its window, under a private Xvfb, and the resident memory of the app
// once it has settled: host, server and the web view's own processes.
//
// Each renderer setting runs with a fresh profile and workspace: the first start is cold
// (profile and workspace created), the later ones warm. The frame is timed by
// korvane-first-frame, which watches X damage and reads the screen until it holds the
// rendered client. Needs port 3000 free (the packaged server's address).
// Run by bench/run with KORVANE_BUILD_DIR set to the benchmark build.

import { execFileSync, spawn } from 'node:child_process'
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { connect } from 'node:net'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { setTimeout as sleep } from 'node:timers/promises'
import { descendants } from '../packages/desktop/tests/process-tree.mjs'

const root = join(import.meta.dirname, '..')
const build = process.env.KORVANE_BUILD_DIR
if (!build) throw new Error('KORVANE_BUILD_DIR is not set (bench/run sets it)')
const RUNS = Number(process.env.BENCH_STARTUP_RUNS ?? 5)
const SETTLE_MS = 3000
const GOALS = { firstFrameMs: 500, hostAndServerKiB: 30 * 1024, serverKiB: 10 * 1024 }
// The host picks the renderer (the plain one where there is no GPU rendering to gain, as under
// Xvfb); the second row forces WebKit's default DMA-BUF renderer for comparison.
const RENDERERS = [
  { name: "the host's choice", env: {} },
  { name: 'DMA-BUF renderer forced (WEBKIT_DISABLE_DMABUF_RENDERER=0)', env: { WEBKIT_DISABLE_DMABUF_RENDERER: '0' } },
]

const isListening = (port) =>
  new Promise((resolve) => {
    const socket = connect({ port, host: '127.0.0.1' })
    socket.once('connect', () => resolve(socket.destroy() || true))
    socket.once('error', () => resolve(false))
  })

async function until(check, what, timeoutMs = 30000) {
  const deadline = Date.now() + timeoutMs
  while (!(await check())) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`)
    await sleep(50)
  }
}

function startXvfb() {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-nolisten', 'tcp', '-screen', '0', '1440x960x24'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  })
  return new Promise((resolve, reject) => {
    xvfb.stdio[3].once('data', (chunk) => resolve({ process: xvfb, display: `:${String(chunk).trim()}` }))
    xvfb.once('exit', () => reject(new Error('Xvfb did not start')))
  })
}

// The process `pid` and every process below it, with its command name and resident set.
function processTree(pid) {
  return [pid, ...descendants(pid)].map((id) => ({ pid: id, ...residentOf(id) }))
}

// Resident set, and the part of it no other process shares (private pages): a host that
// maps WebKit's libraries counts them in its resident set although the web view brought them.
function residentOf(pid) {
  try {
    const status = readFileSync(`/proc/${pid}/status`, 'utf8')
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8')
    const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+)`, 'm').exec(rollup)?.[1] ?? 0)
    return {
      name: /^Name:\s+(.*)$/m.exec(status)[1],
      rssKiB: Number(/^VmRSS:\s+(\d+)/m.exec(status)?.[1] ?? 0),
      privateKiB: field('Private_Clean') + field('Private_Dirty'),
    }
  } catch {
    return { name: '?', rssKiB: 0, privateKiB: 0 }
  }
}

function memoryOf(hostPid) {
  const tree = processTree(hostPid)
  const sum = (list, field = 'rssKiB') => list.reduce((total, p) => total + p[field], 0)
  const host = tree.filter((p) => p.pid === hostPid)
  const server = tree.filter((p) => p.name === 'korvane-server')
  const web = tree.filter((p) => p.pid !== hostPid && p.name !== 'korvane-server')
  return {
    hostKiB: sum(host),
    hostPrivateKiB: sum(host, 'privateKiB'),
    serverKiB: sum(server),
    serverPrivateKiB: sum(server, 'privateKiB'),
    webViewKiB: sum(web),
    webViewProcesses: web.map((p) => `${p.name} ${p.rssKiB}`),
    totalKiB: sum(tree),
  }
}

async function startOnce(pkg, display, env) {
  const watcher = spawn(join(build, 'bench', 'desktop', 'korvane-first-frame'), [], {
    env: { ...process.env, DISPLAY: display },
    stdio: ['ignore', 'pipe', 'inherit'],
  })
  let output = ''
  watcher.stdout.on('data', (chunk) => (output += chunk))
  await until(() => output.includes('ready'), 'the frame watcher')
  const started = performance.timeOrigin + performance.now()
  const host = spawn(join(pkg, 'korvane'), [], { env: { ...env, DISPLAY: display }, stdio: 'ignore' })
  const hostExit = new Promise((resolve) => host.once('exit', resolve))
  const watcherExit = new Promise((resolve) => watcher.once('exit', resolve))
  if ((await watcherExit) !== 0) throw new Error('no frame was painted')
  const frame = Number(output.split('\n')[1])
  await sleep(SETTLE_MS)
  const memory = memoryOf(host.pid)
  host.kill('SIGTERM')
  await hostExit
  await until(async () => !(await isListening(3000)), 'the server to stop')
  return { firstFrameMs: frame - started, ...memory }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]
const mib = (kib) => (kib / 1024).toFixed(1)

if (await isListening(3000)) throw new Error('port 3000 is in use: the packaged server needs it')
const work = mkdtempSync(join(tmpdir(), 'korvane-startup-bench-'))
const xvfb = await startXvfb()
try {
  const pkg = join(work, 'korvane')
  execFileSync(join(root, 'scripts', 'package'), ['--folder-only', build, pkg], { stdio: 'ignore' })
  const results = {}
  for (const renderer of RENDERERS) {
    const home = join(work, `home-${Object.keys(results).length}`)
    mkdirSync(home, { recursive: true })
    const env = { ...process.env, HOME: home, XDG_DATA_HOME: join(home, 'data'), XDG_CACHE_HOME: join(home, 'cache'),
      XDG_CONFIG_HOME: join(home, 'config'), KOR_DATA_DIR: join(home, 'workspace'), ...renderer.env }
    for (const name of Object.keys(env)) if (name.startsWith('KOR_TEST_')) delete env[name]
    if (!renderer.env.WEBKIT_DISABLE_DMABUF_RENDERER) delete env.WEBKIT_DISABLE_DMABUF_RENDERER
    const runs = []
    for (let i = 0; i < RUNS; i += 1) runs.push(await startOnce(pkg, xvfb.display, env))
    const warm = runs.slice(1)
    const figures = {
      coldFirstFrameMs: Math.round(runs[0].firstFrameMs),
      warmFirstFrameMs: Math.round(median(warm.map((r) => r.firstFrameMs))),
      hostKiB: median(warm.map((r) => r.hostKiB)),
      hostPrivateKiB: median(warm.map((r) => r.hostPrivateKiB)),
      serverKiB: median(warm.map((r) => r.serverKiB)),
      serverPrivateKiB: median(warm.map((r) => r.serverPrivateKiB)),
      webViewKiB: median(warm.map((r) => r.webViewKiB)),
      totalKiB: median(warm.map((r) => r.totalKiB)),
      webViewProcesses: warm.at(-1).webViewProcesses,
    }
    results[renderer.name] = figures
    const hostAndServer = figures.hostKiB + figures.serverKiB
    console.log(`${renderer.name}:`)
    console.log(`  exec → first painted client frame: cold ${figures.coldFirstFrameMs} ms, warm ${figures.warmFirstFrameMs} ms (median of ${warm.length})   goal ≤ ${GOALS.firstFrameMs} ms`)
    console.log(`  host + server resident: ${mib(hostAndServer)} MiB (host ${mib(figures.hostKiB)}, server ${mib(figures.serverKiB)})   goal ≤ ${mib(GOALS.hostAndServerKiB)} MiB; server goal ≤ ${mib(GOALS.serverKiB)} MiB`)
    console.log(`  of which private (shared with nothing): host ${mib(figures.hostPrivateKiB)} MiB, server ${mib(figures.serverPrivateKiB)} MiB`)
    console.log(`  web view processes: ${mib(figures.webViewKiB)} MiB (${figures.webViewProcesses.join(', ')} KiB)`)
    console.log(`  whole app resident: ${mib(figures.totalKiB)} MiB`)
  }
  mkdirSync(join(root, 'bench', 'results'), { recursive: true })
  writeFileSync(join(root, 'bench', 'results', 'desktop-startup.json'), JSON.stringify({ goals: GOALS, runs: RUNS, results }, null, 2) + '\n')
} finally {
  xvfb.process.kill()
  rmSync(work, { recursive: true, force: true })
}
