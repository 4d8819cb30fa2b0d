#!/usr/bin/env node
// Development stack (`npm run dev`): the built local API server on PORT (3000) and the
// client development server on CLIENT_PORT (3001), which forwards /api to the server.
// The desktop host's development mode starts this through its bootstrap command
// (KOR_STACK_BOOTSTRAP_COMMAND=npm on machines without Bun).
//
// Both stop together: when either ends, when this script is asked to stop, and when the
// process that started it goes away (the host stops its bootstrap command forcibly, which
// would otherwise leave the two servers holding their ports).

import { spawn } from 'node:child_process'
import { existsSync } from 'node:fs'
import { dirname, join, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..')
const buildDir = resolve(root, process.env.KORVANE_BUILD_DIR ?? 'build')
const serverBinary = join(buildDir, 'packages', 'server', 'korvane-server')
const runnerBinary = join(buildDir, 'packages', 'server', 'korvane-runner')

const env = {
  ...process.env,
  PORT: process.env.PORT ?? '3000',
  HOST: process.env.HOST ?? '127.0.0.1',
  CLIENT_PORT: process.env.CLIENT_PORT ?? '3001',
}
if (!env.KOR_SCRIPT_RUNNER_PATH && existsSync(runnerBinary)) env.KOR_SCRIPT_RUNNER_PATH = runnerBinary

if (!existsSync(serverBinary)) {
  console.error(`dev-stack: ${serverBinary} is missing; build it first with \`make build\``)
  process.exit(1)
}

const children = []
let stopping = false

function start(name, command, args, cwd = root) {
  const child = spawn(command, args, { cwd, env, stdio: ['ignore', 'inherit', 'inherit'] })
  child.once('error', (error) => {
    console.error(`dev-stack: cannot start the ${name}: ${error.message}`)
    stop(1)
  })
  child.once('exit', (code, signal) => {
    if (!stopping) {
      console.error(`dev-stack: the ${name} ended (${signal ?? `exit code ${code}`}); stopping the stack`)
      stop(code || 1)
    }
  })
  children.push(child)
}

function stop(exitCode) {
  if (stopping) return
  stopping = true
  const alive = children.filter((child) => child.exitCode === null && child.signalCode === null)
  for (const child of alive) child.kill('SIGTERM')
  // A child that ignores SIGTERM is not allowed to keep the stack half up.
  const force = setTimeout(() => alive.forEach((child) => child.kill('SIGKILL')), 5000)
  Promise.all(alive.map((child) => new Promise((done) => child.once('exit', done)))).then(() => {
    clearTimeout(force)
    process.exit(exitCode)
  })
}

console.log(`dev-stack: server on http://${env.HOST}:${env.PORT}, client on http://127.0.0.1:${env.CLIENT_PORT}`)
start('server', serverBinary, [])
// Vite itself rather than `npm run dev`: npm does not pass SIGTERM on to its script, so
// stopping it would leave the development server running.
start('client development server', join(root, 'node_modules', '.bin', 'vite'), [], join(root, 'packages', 'client'))

for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) process.once(signal, () => stop(0))
const parent = process.ppid
setInterval(() => {
  if (process.ppid !== parent) stop(0)
}, 1000).unref()
