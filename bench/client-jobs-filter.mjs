#!/usr/bin/env node
// Jobs board filtering in the client: milliseconds from a keystroke (or a filter
// change) until the board has re-rendered its first page, on a catalogue of
// 10 000 jobs, in headless Chromium on the built client against the real server.
// The catalogue is fetched by the server itself from a loopback job board.
//
// Usage: node bench/client-jobs-filter.mjs [jobs] [rounds]   (after `make build`)
import { mkdir, writeFile } from 'node:fs/promises'
import { join, resolve } from 'node:path'
import { runSetupFlow } from '../packages/client/tests/e2e/flows/setup-flow.mjs'
import { launchBrowser } from '../packages/client/tests/e2e/support/browser.mjs'
import { greenhousePostings, startFakeJobBoard } from '../packages/client/tests/e2e/support/fake-job-board.mjs'
import { configureJobBoards, pageApiKey } from '../packages/client/tests/e2e/support/workspace-api.mjs'
import { startStack } from '../packages/client/tests/e2e/support/stack.mjs'

const jobCount = Number(process.argv[2] ?? 10000)
const rounds = Number(process.argv[3] ?? 5)
const QUERY = 'unity gameplay programmer'

function percentile(values, share) {
  const sorted = [...values].sort((a, b) => a - b)
  return sorted[Math.min(sorted.length - 1, Math.floor(share * sorted.length))]
}

const summary = (values) => ({
  samples: values.length,
  median: Number(percentile(values, 0.5).toFixed(2)),
  p95: Number(percentile(values, 0.95).toFixed(2)),
  max: Number(Math.max(...values).toFixed(2)),
})

const board = await startFakeJobBoard({ 'bench-studio': greenhousePostings(jobCount) })
const stack = await startStack()
const browser = await launchBrowser()
try {
  const page = await (await browser.newContext({ viewport: { width: 1280, height: 900 } })).newPage()
  await runSetupFlow(page, { appUrl: stack.appUrl, setupToken: await stack.server.readSetupToken(), localEndpoint: stack.model.endpoint })
  await configureJobBoards(stack.server.baseUrl, await pageApiKey(page), board.baseUrl, [{ board: 'bench-studio', company: 'Bench Studio' }])
  const refreshStarted = Date.now()
  const refreshed = await fetch(`${stack.server.baseUrl}/api/jobs/refresh`, {
    method: 'POST',
    headers: { authorization: `Bearer ${await pageApiKey(page)}` },
  })
  if (!refreshed.ok) throw new Error(`refresh answered ${refreshed.status}: ${await refreshed.text()}`)
  const refreshMs = Date.now() - refreshStarted

  await page.goto(`${stack.appUrl}/jobs`)
  await page.locator('[data-job-card]').first().waitFor({ timeout: 60000 })
  const loaded = await page.locator('text=/Showing 1-12 of \\d+ jobs/').textContent()

  // Each sample: set the value, fire the input event, and wait for Vue's update
  // and the following frame, so filtering, paging and rendering all count.
  const timings = await page.evaluate(
    async ({ query, rounds }) => {
      const input = document.querySelector('input[type="search"]')
      const location = document.querySelector('#jobs-filter-location')
      const frame = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)))
      async function sample(field, value) {
        const started = performance.now()
        field.value = value
        field.dispatchEvent(new Event('input', { bubbles: true }))
        await frame()
        return performance.now() - started
      }
      const keystrokes = []
      const filters = []
      for (let round = 0; round < rounds; round += 1) {
        for (let length = 1; length <= query.length; length += 1) keystrokes.push(await sample(input, query.slice(0, length)))
        for (let length = query.length - 1; length >= 0; length -= 1) keystrokes.push(await sample(input, query.slice(0, length)))
        for (const value of ['m', 'mo', 'mon', '', 'remote', '']) filters.push(await sample(location, value))
      }
      return { keystrokes, filters }
    },
    { query: QUERY, rounds },
  )

  const result = {
    jobs: jobCount,
    firstPage: loaded?.trim(),
    serverRefreshMs: refreshMs,
    keystrokeMs: summary(timings.keystrokes),
    locationFilterMs: summary(timings.filters),
  }
  console.log(`board with ${result.firstPage}`)
  console.log(`keystroke → first page re-rendered: median ${result.keystrokeMs.median} ms, p95 ${result.keystrokeMs.p95} ms, max ${result.keystrokeMs.max} ms (${result.keystrokeMs.samples} keystrokes)`)
  console.log(`location filter → re-rendered: median ${result.locationFilterMs.median} ms, p95 ${result.locationFilterMs.p95} ms`)
  const out = resolve(import.meta.dirname, 'results')
  await mkdir(out, { recursive: true })
  await writeFile(join(out, 'client-jobs-filter.json'), `${JSON.stringify(result, null, 2)}\n`)
} finally {
  await browser.close()
  await stack.stop()
  await board.stop()
}
