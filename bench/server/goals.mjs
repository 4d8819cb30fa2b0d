#!/usr/bin/env node
// Prints the server's goals beside the figures of one `make bench` run: the ratios to the Node
// peer per route, and how the job list, search and refresh costs grow from 10 000 to 100 000
// jobs. Usage: node bench/server/goals.mjs <server.json> <server-storage.json>
import { readFileSync } from 'node:fs'

const [serverFile, storageFile] = process.argv.slice(2)
const server = JSON.parse(readFileSync(serverFile, 'utf8'))
const storage = JSON.parse(readFileSync(storageFile, 'utf8'))

const nanoseconds = { ns: 1, us: 1e3, ms: 1e6, s: 1e9 }
const microbench = (name) => {
  const found = storage.benchmarks.find((entry) => entry.name === name)
  return found ? (found.real_time * nanoseconds[found.time_unit]) / 1e3 : undefined
}

const rows = []
const info = []
const goal = (text, figure, met) => rows.push({ goal: text, figure, met: met ? 'yes' : 'NO' })
const ms = (value) => `${value.toFixed(3)} ms`
const ratio = (route) => route.server.requestsPerSecond / route.peer.requestsPerSecond

const sizes = Object.keys(server.sizes).sort((a, b) => Number(a) - Number(b))
const small = server.sizes['10000']
if (small) {
  goal('10 000 jobs: GET /api/jobs p50, 1 client, Brotli ≤ 2 ms', ms(small.getJobsBrotli.p50Ms), small.getJobsBrotli.p50Ms <= 2)
  goal('10 000 jobs: GET /api/jobs 304 p50 ≤ 0.2 ms', ms(small.getJobsNotModified.p50Ms), small.getJobsNotModified.p50Ms <= 0.2)
  goal('10 000 jobs: GET /api/jobs on the wire ≤ 1 MB (Brotli)', `${small.jobsWireBytes.br} bytes (gzip ${small.jobsWireBytes.gzip}, identity ${small.jobsWireBytes.identity})`, small.jobsWireBytes.br <= 1e6)
}
for (const size of sizes) {
  const figures = server.sizes[size]
  const label = `${Number(size).toLocaleString('en-US')} jobs`
  goal(`${label}: GET /api/settings ≥ 3 × the peer's requests/s`, `${ratio(figures.getSettings).toFixed(2)} × (${figures.getSettings.server.requestsPerSecond} vs ${figures.getSettings.peer.requestsPerSecond})`, ratio(figures.getSettings) >= 3)
  goal(`${label}: GET /api/search p50 at ${server.wrk.connections} connections ≤ 1 ms`, ms(figures.getSearch.server.p50Ms), figures.getSearch.server.p50Ms <= 1)
  // The small routes' tails are compared under the same paced load; the job list is asked by
  // one client at a time, which loads neither side fully.
  for (const [name, route] of [['settings', figures.getSettingsPaced], ['search', figures.getSearchPaced]]) {
    goal(`${label}: ${name} p99 below the peer's at the same load (${route.server.requestsPerSecond} vs ${route.peer.requestsPerSecond} requests/s)`, `${ms(route.server.p99Ms)} vs ${ms(route.peer.p99Ms)}`, route.server.p99Ms < route.peer.p99Ms)
  }
  goal(`${label}: jobs p99 below the peer's, 1 client (ratio ${ratio(figures.getJobs).toFixed(2)} ×)`, `${ms(figures.getJobs.server.p99Ms)} vs ${ms(figures.getJobs.peer.p99Ms)}`, figures.getJobs.server.p99Ms < figures.getJobs.peer.p99Ms)
  for (const [name, route] of [['settings', figures.getSettings], ['search', figures.getSearch]]) {
    info.push(`${label}: ${name} p99 at full load, each at its own rate (${route.server.requestsPerSecond} vs ${route.peer.requestsPerSecond} requests/s): ${ms(route.server.p99Ms)} vs ${ms(route.peer.p99Ms)}`)
  }
  goal(`${label}: same JSON as the peer (settings, search, jobs)`, JSON.stringify(figures.sameJsonAsPeer), Object.values(figures.sameJsonAsPeer).every(Boolean))
}
const large = server.sizes['100000']
if (large) {
  goal('100 000 jobs: GET /api/jobs p50 compressed ≤ 20 ms', ms(large.getJobsBrotli.p50Ms), large.getJobsBrotli.p50Ms <= 20)
}
const settingsRecord = microbench('settings_record')
if (settingsRecord !== undefined) {
  goal('settings record read in process ≤ 2 µs', `${settingsRecord.toFixed(2)} µs`, settingsRecord <= 2)
}

console.log('== Server goals')
const width = Math.max(...rows.map((row) => row.goal.length))
for (const row of rows) console.log(`${row.met.padEnd(4)}${row.goal.padEnd(width + 2)}${row.figure}`)
for (const line of info) console.log(`    ${line}`)

if (small && large) {
  console.log('\n== Growth from 10 000 to 100 000 jobs (p50, times)')
  const growth = (name, pick) => console.log(`${name.padEnd(34)}${ms(pick(small))} → ${ms(pick(large))} (${(pick(large) / pick(small)).toFixed(1)} ×)`)
  growth('GET /api/jobs, identity', (s) => s.getJobs.server.p50Ms)
  growth('GET /api/jobs, Brotli', (s) => s.getJobsBrotli.p50Ms)
  growth('GET /api/jobs, 304', (s) => s.getJobsNotModified.p50Ms)
  growth('GET /api/search', (s) => s.getSearch.server.p50Ms)
  growth('GET /api/jobs/recommendations', (s) => s.getJobRecommendations.p50Ms)
}
const inProcess = storage.benchmarks.filter((entry) => /^(catalogue_rebuild|refresh)/.test(entry.name))
if (inProcess.length > 0) {
  console.log('\n== After a write (in process)')
  for (const entry of inProcess) console.log(`${entry.name.padEnd(40)}${entry.real_time.toFixed(1)} ${entry.time_unit}`)
}
