import { spawn } from 'node:child_process'
import { existsSync } from 'node:fs'
import { mkdtemp, readFile, rm } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import { join, resolve } from 'node:path'
import { waitFor } from './wait-for.mjs'

/** Path of the server binary of the build the tests run against. */
export function serverBinary() {
  const buildDir = process.env.KORVANE_BUILD_DIR ?? resolve(import.meta.dirname, '../../../../../build')
  const binary = join(buildDir, 'packages/server/korvane-server')
  if (!existsSync(binary)) throw new Error(`korvane-server not found at ${binary}: build it first (make build) or set KORVANE_BUILD_DIR`)
  return binary
}

const LISTENING = /listening on http:\/\/[^\s]+:(\d+)/

/**
 * Starts the real API server with a fresh data folder on a port the system picks
 * (PORT=0; the port is read from its "listening on" line, so no other program can
 * take it in between). The returned handle knows its base URL, the data folder
 * and how to stop.
 */
export async function startServer({ corsOrigins = [], env = {} } = {}) {
  const dataDir = await mkdtemp(join(tmpdir(), 'korvane-e2e-'))
  const output = []
  const child = spawn(serverBinary(), [], {
    env: {
      PATH: process.env.PATH,
      HOME: dataDir,
      PORT: '0',
      HOST: '127.0.0.1',
      KOR_DATA_DIR: dataDir,
      CORS_ORIGINS: corsOrigins.join(','),
      ...env,
    },
    stdio: ['ignore', 'pipe', 'pipe'],
  })
  child.stdout.on('data', (chunk) => output.push(String(chunk)))
  child.stderr.on('data', (chunk) => output.push(String(chunk)))
  const exited = new Promise((resolveExit) => child.once('exit', resolveExit))
  let port
  let baseUrl
  try {
    port = await waitFor(
      () => {
        if (child.exitCode !== null) throw new Error(`server exited with ${child.exitCode}: ${output.join('')}`)
        const match = LISTENING.exec(output.join(''))
        return match ? Number(match[1]) : undefined
      },
      { what: 'korvane-server to say where it listens' },
    )
    baseUrl = `http://127.0.0.1:${port}`
    await waitFor(
      async () => {
        if (child.exitCode !== null) throw new Error(`server exited with ${child.exitCode}: ${output.join('')}`)
        const response = await fetch(`${baseUrl}/api/health`)
        return response.ok
      },
      { what: 'korvane-server to answer /api/health' },
    )
  } catch (error) {
    child.kill('SIGKILL')
    await rm(dataDir, { recursive: true, force: true })
    throw error
  }
  return {
    baseUrl,
    port,
    dataDir,
    output,
    /** The one-time token a first run writes into its data folder. */
    readSetupToken: async () => (await readFile(join(dataDir, 'setup-token'), 'utf8')).trim(),
    async stop() {
      if (child.exitCode === null) {
        child.kill('SIGTERM')
        const timer = setTimeout(() => child.kill('SIGKILL'), 5000)
        await exited
        clearTimeout(timer)
      }
      await rm(dataDir, { recursive: true, force: true })
    },
  }
}
