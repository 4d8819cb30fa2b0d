#!/usr/bin/env node
// Automation event stream figures, against the real server:
//  - throughput: run events per second from a runner through the server (checked, numbered,
//    stored) to a socket subscriber, with a runner that writes its events as fast as it can;
//  - "Run" → first event: from the POST that starts a job-apply run (the view's "Run
//    Application") to the first event on the socket, with the real korvane-runner, the way
//    the client does it (POST, socket ticket, subscribe). Browser start is not in it: the
//    runner's first event comes before it launches Chromium.
//
// Usage: node bench/automation-events.mjs [events] [runs]   (after `make build`)
import { chmod, mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises'
import { createServer } from 'node:http'
import { tmpdir } from 'node:os'
import { join, resolve } from 'node:path'
import WebSocket from 'ws'
import { listenOnLoopback } from '../packages/client/tests/e2e/support/listen.mjs'
import { startServer } from '../packages/client/tests/e2e/support/korvane-server.mjs'
import { callApi } from '../packages/client/tests/e2e/support/workspace-api.mjs'

const eventCount = Number(process.argv[2] ?? 20000)
const runs = Number(process.argv[3] ?? 15)

// Writes `count` progress events and a result for the run it is given, as fast as awk can.
const floodRunner = (count) => `#!/bin/sh
read -r line
id=$(printf '%s' "$line" | sed 's/.*"runId":"\\([^"]*\\)".*/\\1/')
awk -v id="$id" -v n=${count} 'BEGIN {
  for (i = 1; i <= n; i++)
    printf "{\\"protocolVersion\\":\\"1.0\\",\\"runId\\":\\"%s\\",\\"sequence\\":%d,\\"timestamp\\":\\"2030-01-01T00:00:00.000Z\\",\\"eventType\\":\\"progress\\",\\"action\\":\\"bench\\",\\"status\\":\\"running\\",\\"step\\":%d,\\"totalSteps\\":%d}\\n", id, i, i, n
  printf "{\\"protocolVersion\\":\\"1.0\\",\\"runId\\":\\"%s\\",\\"sequence\\":%d,\\"timestamp\\":\\"2030-01-01T00:00:00.000Z\\",\\"eventType\\":\\"result\\",\\"result\\":{\\"success\\":true,\\"steps\\":[]}}\\n", id, n + 1
}'
`

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b)
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))]
}

async function initialisedServer(env = {}) {
  const server = await startServer({ env })
  const { apiKey } = await callApi(server.baseUrl, '', 'POST', '/api/auth/init', { setupToken: await server.readSetupToken() })
  await callApi(server.baseUrl, apiKey, 'PUT', '/api/user/profile', { name: 'Bench Person', email: 'bench@example.com' })
  await callApi(server.baseUrl, apiKey, 'POST', '/api/resumes', { name: 'Bench Resume', personalInfo: { name: 'Bench Person', email: 'bench@example.com' } })
  await callApi(server.baseUrl, apiKey, 'PUT', '/api/automation/apply-policy', { submitApplications: false, dailyCap: 50, doNotApply: [] })
  return { server, key: apiKey }
}

// Opens the automation socket as the client does and subscribes to the run; calls onFrame
// with each event and the time it arrived.
async function subscribe(baseUrl, key, runId, onFrame) {
  const { ticket } = await callApi(baseUrl, key, 'POST', '/api/auth/ws-ticket')
  const socket = new WebSocket(`${baseUrl.replace('http', 'ws')}/api/ws/automation?ticket=${encodeURIComponent(ticket)}`)
  socket.on('open', () => socket.send(JSON.stringify({ type: 'subscribe', runId })))
  socket.on('message', (data) => onFrame(JSON.parse(String(data)), performance.now()))
  return socket
}

async function throughput() {
  const work = await mkdtemp(join(tmpdir(), 'korvane-bench-runner-'))
  const runner = join(work, 'flood.sh')
  await writeFile(runner, floodRunner(eventCount))
  await chmod(runner, 0o700)
  const { server, key } = await initialisedServer({ KOR_SCRIPT_RUNNER_PATH: runner })
  try {
    const run = await callApi(server.baseUrl, key, 'POST', '/api/automation/job-apply', { jobUrl: 'https://jobs.example/bench/flood', resumeId: (await callApi(server.baseUrl, key, 'GET', '/api/resumes'))[0].id })
    let first
    let last
    let received = 0
    let lastSequence = -1
    let ordered = true
    await new Promise((done, failed) => {
      const timer = setTimeout(() => failed(new Error(`only ${received} of ${eventCount + 1} events arrived`)), 300_000)
      subscribe(server.baseUrl, key, run.id, (event, at) => {
        if (event.runId !== run.id) return
        first ??= at
        last = at
        received += 1
        if (event.sequence <= lastSequence) ordered = false
        lastSequence = event.sequence
        if (event.eventType === 'result' || event.eventType === 'error') {
          clearTimeout(timer)
          done()
        }
      }).catch(failed)
    })
    const seconds = (last - first) / 1000
    return { events: received, seconds: Number(seconds.toFixed(3)), eventsPerSecond: Math.round(received / seconds), inOrder: ordered }
  } finally {
    await server.stop()
    await rm(work, { recursive: true, force: true })
  }
}

async function firstEvent() {
  const site = createServer((_request, response) => {
    response.writeHead(200, { 'content-type': 'text/html' })
    response.end('<html><body><h1>Bench posting</h1></body></html>')
  })
  const port = await listenOnLoopback(site)
  const { server, key } = await initialisedServer()
  try {
    const resumeId = (await callApi(server.baseUrl, key, 'GET', '/api/resumes'))[0].id
    const timings = []
    for (let index = 0; index < runs; index += 1) {
      const clicked = performance.now()
      const run = await callApi(server.baseUrl, key, 'POST', '/api/automation/job-apply', { jobUrl: `http://127.0.0.1:${port}/posting/${index}`, resumeId })
      let socket
      const arrived = await new Promise((done, failed) => {
        const timer = setTimeout(() => failed(new Error('no event within 30 s')), 30_000)
        subscribe(server.baseUrl, key, run.id, (event, at) => {
          if (event.runId !== run.id) return
          clearTimeout(timer)
          done(at)
        })
          .then((opened) => {
            socket = opened
          })
          .catch(failed)
      })
      timings.push(arrived - clicked)
      socket?.close()
      // The browser of this run is of no interest here.
      await callApi(server.baseUrl, key, 'POST', `/api/automation/runs/${run.id}/cancel`).catch(() => {})
    }
    return { runs, medianMs: Number(percentile(timings, 50).toFixed(1)), p95Ms: Number(percentile(timings, 95).toFixed(1)), maxMs: Number(Math.max(...timings).toFixed(1)) }
  } finally {
    await server.stop()
    await new Promise((done) => site.close(done))
  }
}

const result = { throughput: await throughput(), runToFirstEvent: await firstEvent() }
console.log(`runner → server → socket: ${result.throughput.eventsPerSecond} events/s (${result.throughput.events} events in ${result.throughput.seconds} s, in order: ${result.throughput.inOrder})`)
console.log(`"Run" → first event on the socket: median ${result.runToFirstEvent.medianMs} ms, p95 ${result.runToFirstEvent.p95Ms} ms, max ${result.runToFirstEvent.maxMs} ms over ${runs} runs (goal: 100 ms)`)
const out = resolve(import.meta.dirname, 'results')
await mkdir(out, { recursive: true })
await writeFile(join(out, 'automation-events.json'), `${JSON.stringify(result, null, 2)}\n`)
