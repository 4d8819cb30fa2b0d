import { spawn } from 'node:child_process'
import { existsSync } from 'node:fs'
import { mkdtemp, rm } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import { join, resolve } from 'node:path'
import type { TestProject } from 'vitest/node'
import type { ApiDocument } from './api-document'

declare module 'vitest' {
  export interface ProvidedContext {
    apiDocument: ApiDocument
  }
}

const LISTENING = /listening on http:\/\/[^\s]+:(\d+)/

/** Reads the OpenAPI document from the real server of the build the tests run against. */
async function readApiDocument(): Promise<ApiDocument> {
  const buildDir = process.env.KORVANE_BUILD_DIR ?? resolve(import.meta.dirname, '../../../../../build')
  const binary = join(buildDir, 'packages/server/korvane-server')
  if (!existsSync(binary)) {
    throw new Error(`korvane-server not found at ${binary}: the fakes are checked against its API document; build it first (make build)`)
  }
  const dataDir = await mkdtemp(join(tmpdir(), 'korvane-api-document-'))
  const child = spawn(binary, [], {
    env: { PATH: process.env.PATH, HOME: dataDir, KOR_DATA_DIR: dataDir, PORT: '0', KOR_DISABLE_AUTH: '1' },
    stdio: ['ignore', 'pipe', 'pipe'],
  })
  try {
    const port = await new Promise<number>((resolvePort, reject) => {
      let output = ''
      const timer = setTimeout(() => reject(new Error(`korvane-server did not start: ${output}`)), 20000)
      const read = (chunk: Buffer) => {
        output += String(chunk)
        const match = LISTENING.exec(output)
        if (match) {
          clearTimeout(timer)
          resolvePort(Number(match[1]))
        }
      }
      child.stdout.on('data', read)
      child.stderr.on('data', read)
      child.once('exit', (code) => reject(new Error(`korvane-server exited with ${code}: ${output}`)))
    })
    const response = await fetch(`http://127.0.0.1:${port}/api/docs/api/json`)
    return (await response.json()) as ApiDocument
  } finally {
    child.kill('SIGKILL')
    await rm(dataDir, { recursive: true, force: true })
  }
}

export default async function setup(project: TestProject): Promise<void> {
  project.provide('apiDocument', await readApiDocument())
}
