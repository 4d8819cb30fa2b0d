#!/usr/bin/env node
// Jobs board filtering in the client: milliseconds from a keystroke (or a filter
// change) until the board has re-rendered its first page, on a catalogue of
// 10 000 jobs, in headless Chromium on the built client against the real server.
// The catalogue is fetched by the server itself from a loopback job board.
// Goal: ≤ 2 ms from a keystroke to the updated board.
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
const KEYSTROKE_GOAL_MS = 2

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

// A source gives at most 200 jobs (the highest result limit), so the catalogue comes from many boards.
const PER_BOARD = 200
const boards = Array.from({ length: Math.ceil(jobCount / PER_BOARD) }, (_, index) => ({
  board: `studio-${index + 1}`,
  company: `Studio ${index + 1}`,
  jobs: greenhousePostings(Math.min(PER_BOARD, jobCount - index * PER_BOARD), { prefix: `S${index + 1} ` }),
}))
const board = await startFakeJobBoard(Object.fromEntries(boards.map((entry) => [entry.board, entry.jobs])))
const stack = await startStack()
const browser = await launchBrowser()
try {
  const page = await (await browser.newContext({ viewport: { width: 1280, height: 900 } })).newPage()
  await runSetupFlow(page, { appUrl: stack.appUrl, setupToken: await stack.server.readSetupToken(), localEndpoint: stack.model.endpoint })
  await configureJobBoards(
    stack.server.baseUrl,
    await pageApiKey(page),
    board.baseUrl,
    boards.map(({ board: token, company }) => ({ board: token, company })),
    { companyBoardResultLimit: PER_BOARD, providerTimeoutMs: 60000 },
  )
  const refreshStarted = Date.now()
  const refreshed = await fetch(`${stack.server.baseUrl}/api/jobs/refresh`, {
    method: 'POST',
    headers: { authorization: `Bearer ${await pageApiKey(page)}` },
  })
  if (!refreshed.ok) throw new Error(`refresh answered ${refreshed.status}: ${await refreshed.text()}`)
  const refreshMs = Date.now() - refreshStarted

  await page.goto(`${stack.appUrl}/jobs`)
  await page.locator('[data-job-card]').first().waitFor({ timeout: 60000 })
  const loaded = await page.locator('text=/Showing 1-12 of [\\d,]+ jobs/').textContent()

  // Each sample sets the value and fires the input event, then takes two readings:
  // once Vue has patched the DOM (filtering, paging and rendering the first page:
  // Vue flushes in a microtask, so a few awaited microtasks later it is done and
  // nothing else has run), and once the following frame has been drawn (style,
  // layout and paint too, which headless Chromium does in software).
  const timings = await page.evaluate(
    async ({ query, rounds }) => {
      const input = document.querySelector('input[type="search"]')
      const location = document.querySelector('#jobs-filter-location')
      const updated = async () => {
        for (let turn = 0; turn < 5; turn += 1) await Promise.resolve()
      }
      const drawn = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)))
      const samples = { keystroke: [], keystrokeFrame: [], filter: [], filterFrame: [] }
      async function sample(field, value, kind) {
        const started = performance.now()
        field.value = value
        field.dispatchEvent(new Event('input', { bubbles: true }))
        await updated()
        samples[kind].push(performance.now() - started)
        await drawn()
        samples[`${kind}Frame`].push(performance.now() - started)
      }
      for (let round = 0; round < rounds; round += 1) {
        for (let length = 1; length <= query.length; length += 1) await sample(input, query.slice(0, length), 'keystroke')
        for (let length = query.length - 1; length >= 0; length -= 1) await sample(input, query.slice(0, length), 'keystroke')
        for (const value of ['m', 'mo', 'mon', '', 'remote', '']) await sample(location, value, 'filter')
      }
      return samples
    },
    { query: QUERY, rounds },
  )

  const result = {
    jobs: jobCount,
    firstPage: loaded?.trim(),
    serverRefreshMs: refreshMs,
    keystrokeMs: summary(timings.keystroke),
    keystrokeToFrameMs: summary(timings.keystrokeFrame),
    locationFilterMs: summary(timings.filter),
    locationFilterToFrameMs: summary(timings.filterFrame),
  }
  console.log(`board with ${result.firstPage}`)
  const line = (label, figures) => console.log(`${label}: median ${figures.median} ms, p95 ${figures.p95} ms, max ${figures.max} ms (${figures.samples} samples)`)
  line('keystroke → board updated', result.keystrokeMs)
  const met = result.keystrokeMs.median <= KEYSTROKE_GOAL_MS && result.keystrokeMs.p95 <= KEYSTROKE_GOAL_MS
  console.log(`goal: keystroke → board updated ≤ ${KEYSTROKE_GOAL_MS} ms (median and p95): ${met ? 'met' : 'not met'}`)
  line('keystroke → next frame drawn', result.keystrokeToFrameMs)
  line('location filter → board updated', result.locationFilterMs)
  line('location filter → next frame drawn', result.locationFilterToFrameMs)
  const out = resolve(import.meta.dirname, 'results')
  await mkdir(out, { recursive: true })
  await writeFile(join(out, 'client-jobs-filter.json'), `${JSON.stringify(result, null, 2)}\n`)
} finally {
  await browser.close()
  await stack.stop()
  await board.stop()
}
