import assert from 'node:assert/strict'
import { mkdir } from 'node:fs/promises'
import { createServer } from 'node:http'
import { join, resolve } from 'node:path'
import { after, before, describe, it } from 'node:test'
import { runSetupFlow } from './flows/setup-flow.mjs'
import { seriousViolations } from './support/accessibility.mjs'
import { launchBrowser } from './support/browser.mjs'
import { listenOnLoopback } from './support/listen.mjs'
import { startStack } from './support/stack.mjs'
import { callApi, pageApiKey } from './support/workspace-api.mjs'

const SHOTS = resolve(import.meta.dirname, '../../test-results/automation-job-apply')

// An employer's posting (schema.org JobPosting) handing off to an applicant-tracking form in
// two steps with a file input, as the runner meets them on real career sites.
const PAGES = {
  '/posting/42': `<html><head><title>Combat Designer</title>
<script type="application/ld+json">{"@type":"JobPosting","title":"Combat Designer",
 "hiringOrganization":{"@type":"Organization","name":"Ember Forge"}}</script></head>
<body><h1>Combat Designer</h1><a href="/ats/form">Apply now</a></body></html>`,
  '/ats/form': `<html><body><form method="post" enctype="multipart/form-data" action="/ats/submit">
<div id="step1">
  <label for="fn">First name</label><input id="fn" name="first_name" required>
  <label for="ln">Last name</label><input id="ln" name="last_name" required>
  <label for="em">Email</label><input id="em" name="email" type="email" required>
  <label for="cv">Resume/CV</label><input id="cv" name="resume" type="file" required>
  <button type="button" onclick="step1.style.display='none';step2.style.display='block'">Next</button>
</div>
<div id="step2" style="display:none">
  <label for="why">Why Ember Forge?</label><textarea id="why" name="why"></textarea>
  <button type="submit">Submit application</button>
</div></form></body></html>`,
}

async function startEmployerSite() {
  const requests = []
  const server = createServer((request, response) => {
    requests.push(`${request.method} ${new URL(request.url, 'http://localhost').pathname}`)
    const page = PAGES[new URL(request.url, 'http://localhost').pathname]
    response.writeHead(page ? 200 : 404, { 'content-type': 'text/html; charset=utf-8' })
    response.end(page ?? 'not found')
  })
  const port = await listenOnLoopback(server)
  return { baseUrl: `http://127.0.0.1:${port}`, requests, stop: () => new Promise((done) => server.close(done)) }
}

// The field-mapping model knows nothing beyond the facts: every question stays unanswered.
function reply(lastUserMessage) {
  try {
    const asked = JSON.parse(lastUserMessage)
    if (Array.isArray(asked.questions)) return JSON.stringify({ answers: Object.fromEntries(asked.questions.map((question) => [question.id, null])) })
  } catch {
    // not a mapping request
  }
  return 'Ready.'
}

describe('job-apply automation from the view, followed live over the event stream', () => {
  let site
  let stack
  let browser
  let page
  let key

  const shot = (name) => page.screenshot({ path: join(SHOTS, `${name}.png`), fullPage: true })
  const main = () => page.locator('#main-content')

  before(async () => {
    await mkdir(SHOTS, { recursive: true })
    site = await startEmployerSite()
    stack = await startStack({ model: { reply } })
    browser = await launchBrowser()
    page = await (await browser.newContext({ viewport: { width: 1280, height: 900 } })).newPage()
    await runSetupFlow(page, { appUrl: stack.appUrl, setupToken: await stack.server.readSetupToken(), localEndpoint: stack.model.endpoint })
    key = await pageApiKey(page)
    await callApi(stack.server.baseUrl, key, 'PUT', '/api/user/profile', { name: 'Ada Park', email: 'ada@example.com' })
    await callApi(stack.server.baseUrl, key, 'POST', '/api/resumes', {
      name: 'Combat Resume',
      personalInfo: { name: 'Ada Park', email: 'ada@example.com' },
      summary: 'Combat designer who shipped two action games.',
    })
  })

  after(async () => {
    await browser?.close()
    await stack?.stop()
    await site?.stop()
  })

  it('runs an application from the form, shows its events as they come and stops before submitting', async () => {
    await page.goto(`${stack.appUrl}/automation/job-apply`)
    await main().locator('input[name="jobUrl"]').fill(`${site.baseUrl}/posting/42`)
    // The resume the server would apply with is chosen once the resumes have loaded.
    await page.waitForFunction(() => document.querySelector('#main-content select[name="resumeId"]')?.value)
    await main().getByRole('button', { name: 'Run Application' }).click()

    const rows = main().locator('[data-event-row]')
    await rows.first().waitFor({ timeout: 30_000 })
    await main().locator('[data-figure="status"]', { hasText: 'Success' }).waitFor({ timeout: 120_000 })
    assert.equal(await main().locator('[data-figure="watcherState"]').textContent(), 'Completed')
    assert.equal(await main().locator('[data-figure="progress"]').textContent(), '100%')
    // Newest first: the result heads the list.
    assert.equal(await rows.first().locator('td').nth(1).textContent(), 'Result')
    assert.ok((await rows.count()) >= 3)

    const runId = (await main().locator('[data-figure="runId"]').textContent()).trim()
    const run = await callApi(stack.server.baseUrl, key, 'GET', `/api/automation/runs/${runId}`)
    assert.equal(run.output.reviewRequired, true)
    assert.ok(run.screenshots.length >= 2)
    assert.deepEqual(
      site.requests.filter((request) => request.includes('/ats/submit')),
      [],
    )
    assert.deepEqual(await seriousViolations(page), [])
    await shot('job-apply-finished')
  })

  it('lists the run and opens its detail with the screenshots', async () => {
    await page.goto(`${stack.appUrl}/automation/runs`)
    const row = main().getByRole('row').filter({ hasText: 'Job Apply' }).first()
    await row.waitFor()
    assert.match(await row.textContent(), /Success/)
    await row.getByRole('link').first().click()
    await page.getByRole('heading', { name: 'Execution timeline' }).waitFor()
    const first = main().getByAltText('Automation screenshot 1')
    await first.waitFor()
    await page.waitForFunction((image) => image.complete && image.naturalWidth > 0, await first.elementHandle())
    await shot('run-detail')
  })
})
