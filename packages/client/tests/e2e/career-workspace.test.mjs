import assert from 'node:assert/strict'
import { mkdir } from 'node:fs/promises'
import { join, resolve } from 'node:path'
import { after, before, describe, it } from 'node:test'
import { runSetupFlow } from './flows/setup-flow.mjs'
import { seriousViolations } from './support/accessibility.mjs'
import { launchBrowser } from './support/browser.mjs'
import { greenhousePostings, startFakeJobBoard } from './support/fake-job-board.mjs'
import { startStack } from './support/stack.mjs'
import { callApi, configureJobBoards, pageApiKey } from './support/workspace-api.mjs'

// Screenshots of every view land here, to look at after a run.
const SHOTS = resolve(import.meta.dirname, '../../test-results/career-workspace')

// One title is a single 65-character word: cards and the detail must wrap it, not spill.
const LONG_WORD = 'Supercalifragilisticexpialidocious'.padEnd(65, 'x')
const lumenPostings = greenhousePostings(20)
lumenPostings[19].title = `Lead ${LONG_WORD}`

const BOARDS = [
  { board: 'lumen-games', company: 'Lumen Games', jobs: lumenPostings },
  { board: 'nordic-forge', company: 'Nordic Forge', jobs: greenhousePostings(10, { prefix: 'Nordic ' }) },
]

describe('career workspace: jobs, dashboard, gamification and studios against the real server', () => {
  let board
  let stack
  let browser
  let page
  let key

  const api = (method, path, body) => callApi(stack.server.baseUrl, key, method, path, body)
  const shot = (name) => page.screenshot({ path: join(SHOTS, `${name}.png`), fullPage: true })
  const toast = (text) => page.locator('#toast-container').getByText(text).first().waitFor()
  // The board's cards, not the recommended ones above them.
  const cards = () => page.locator('section[aria-label="Job results"] [data-job-card]')

  before(async () => {
    await mkdir(SHOTS, { recursive: true })
    board = await startFakeJobBoard(Object.fromEntries(BOARDS.map((entry) => [entry.board, entry.jobs])))
    stack = await startStack()
    browser = await launchBrowser()
    page = await (await browser.newContext({ viewport: { width: 1280, height: 900 } })).newPage()
    await runSetupFlow(page, { appUrl: stack.appUrl, setupToken: await stack.server.readSetupToken(), localEndpoint: stack.model.endpoint })
    key = await pageApiKey(page)
    await configureJobBoards(
      stack.server.baseUrl,
      key,
      board.baseUrl,
      BOARDS.map(({ board: token, company }) => ({ board: token, company })),
    )
  })

  after(async () => {
    await browser?.close()
    await stack?.stop()
    await board?.stop()
  })

  it('starts with an empty board and fills it from the configured job sources', async () => {
    await page.goto(`${stack.appUrl}/jobs`)
    await page.getByText('No jobs loaded yet').waitFor()
    await shot('jobs-empty')
    await page.locator('#main-content button[aria-label="Refresh job feed"]').click()
    await toast('Search progress recorded (+15 XP)')
    await cards().first().waitFor()
    assert.equal(await cards().count(), 12)
    await page.getByText('Showing 1-12 of 30 jobs').waitFor()
    assert.ok(board.requests.some((request) => request.startsWith('GET /v1/boards/lumen-games/jobs')))
    assert.deepEqual(await seriousViolations(page), [])
    await shot('jobs-board')
  })

  it('filters and pages the board in the client', async () => {
    await page.locator('button[aria-label="Go to job page 3"]').click()
    await page.getByText('Showing 25-30 of 30 jobs').waitFor()
    assert.equal(await cards().count(), 6)
    await page.locator('input[type="search"]').fill('unity')
    // Six Unity roles, one page: the pager is gone and the user is back on page 1.
    await page.waitForFunction(() => document.querySelectorAll('section[aria-label="Job results"] [data-job-card]').length === 6)
    assert.equal(await page.locator('[aria-label="Job pagination"]').count(), 0)
    await page.locator('#jobs-filter-location').fill('remote')
    await page.waitForFunction(() => document.querySelectorAll('section[aria-label="Job results"] [data-job-card]').length === 6)
    await page.locator('#jobs-filter-platform').selectOption('Xbox')
    await page.getByText('No jobs match your filters').waitFor()
    await shot('jobs-no-match')
    await page.locator('button[aria-label="Clear all job filters"]').first().click()
    await page.getByText('Showing 1-12 of 30 jobs').waitFor()
  })

  it('keeps its search, filters and page across a job, without reading the catalogue again', async () => {
    // The board opens on what its address names.
    await page.goto(`${stack.appUrl}/jobs?q=game&location=an&page=2`)
    await page.getByText('Showing 13-18 of 18 jobs').waitFor()
    const catalogueReads = []
    const countRead = (request) => {
      if (request.method() === 'GET' && new URL(request.url()).pathname === '/api/jobs') catalogueReads.push(request.url())
    }
    page.on('request', countRead)
    const boardKept = async () => {
      await page.getByText('Showing 13-18 of 18 jobs').waitFor()
      assert.equal(await page.locator('input[type="search"]').inputValue(), 'game')
      assert.equal(await page.locator('#jobs-filter-location').inputValue(), 'an')
      assert.deepEqual(Object.fromEntries(new URL(page.url()).searchParams), { q: 'game', location: 'an', page: '2' })
    }
    try {
      await cards().first().getByRole('button', { name: /^View job details for/ }).click()
      await page.locator('#job-detail-title').waitFor()
      // A plain link back (the breadcrumb) and the browser's Back both find the board as it was.
      await page.locator('nav[aria-label="Breadcrumb"] a[href="/jobs"]').click()
      await boardKept()
      await page.goBack()
      await page.locator('#job-detail-title').waitFor()
      await page.goBack()
      await boardKept()
    } finally {
      page.off('request', countRead)
    }
    assert.deepEqual(catalogueReads, [])
    await page.locator('button[aria-label="Clear all job filters"]').first().click()
    await page.getByText('Showing 1-12 of 30 jobs').waitFor()
  })

  it('keeps the pager clear of the quick-action button and starts a new page at the top of the list', async () => {
    const next = page.locator('button[aria-label="Next job page"]')
    await next.scrollIntoViewIfNeeded()
    await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight))
    const fab = await page.locator('button[aria-label="Open quick actions"]').boundingBox()
    const pagerButtons = await page.locator('[aria-label="Job pagination"] button').evaluateAll((buttons) =>
      buttons.map((button) => button.getBoundingClientRect().toJSON()),
    )
    for (const box of pagerButtons) {
      const apart = box.right <= fab.x || fab.x + fab.width <= box.left || box.bottom <= fab.y || fab.y + fab.height <= box.top
      assert.ok(apart, `pager button ${JSON.stringify(box)} under the quick-action button ${JSON.stringify(fab)}`)
    }
    await next.click()
    await page.getByText('Showing 13-24 of 30 jobs').waitFor()
    const top = await page.locator('section[aria-label="Job results"]').evaluate((list) => list.getBoundingClientRect().top)
    assert.ok(top >= 0 && top < 200, `the list starts ${top}px from the top of the window`)
  })

  it('wraps a long unbroken title inside its card and on its detail page', async () => {
    await page.locator('input[type="search"]').fill(LONG_WORD)
    await page.waitForFunction(() => document.querySelectorAll('section[aria-label="Job results"] [data-job-card]').length === 1)
    const overflowing = (root) =>
      [root, ...root.querySelectorAll('*')].filter((element) => element.scrollWidth > element.clientWidth && element.clientWidth > 0).map((element) => `${element.scrollWidth} > ${element.clientWidth}: ${element.outerHTML.slice(0, 80)}`)
    assert.deepEqual(await cards().first().evaluate(overflowing), [])
    await page.setViewportSize({ width: 1024, height: 768 })
    try {
      await cards().first().getByRole('button', { name: /^View job details for/ }).click()
      await page.locator('#job-detail-title').waitFor()
      await shot('job-detail-long-title')
      assert.deepEqual(await page.locator('#main-content').evaluate(overflowing), [])
    } finally {
      await page.setViewportSize({ width: 1280, height: 900 })
    }
    await page.goBack()
    await page.locator('button[aria-label="Clear all job filters"]').first().click()
    await page.getByText('Showing 1-12 of 30 jobs').waitFor()
  })

  it('shows workspace search results that follow the query', async () => {
    // Focus out of the board's own search field, on something that is no link.
    await page.locator('#main-content h1').click()
    await page.keyboard.press('Control+k')
    const input = page.locator('#workspace-omni-search-input')
    const results = page.locator('ul[aria-label="Search workspace"] [data-search-option]')
    const shown = () => results.evaluateAll((buttons) => buttons.map((button) => button.textContent.trim()))
    await input.fill('nordic')
    await input.press('Enter')
    await results.first().waitFor()
    const nordic = await shown()
    // Results answer the query they were asked for: once it changes they go.
    await input.fill('technical artist')
    await results.first().waitFor({ state: 'detached' })
    await input.press('Enter')
    await results.first().waitFor()
    const artists = await shown()
    assert.notDeepEqual(artists, nordic)
    assert.ok(artists.every((text) => /technical artist/i.test(text)), JSON.stringify(artists))
    await page.keyboard.press('Escape')
    await input.waitFor({ state: 'hidden' })
  })

  it('saves, unsaves and saves a job again from its detail page', async () => {
    await cards().first().getByRole('button', { name: /^View job details for/ }).click()
    await page.waitForURL((url) => /^\/jobs\/[^/]+$/.test(new URL(url).pathname))
    const title = await page.locator('#job-detail-title').textContent()
    await page.locator('button[aria-label="Save this job"]').click()
    await toast('Job saved')
    await page.locator('button[aria-label="Unsave this job"]').click()
    await toast('Job unsaved')
    await page.locator('button[aria-label="Save this job"]').click()
    await page.locator('button[aria-label="Unsave this job"]').waitFor()
    const saved = await api('GET', '/api/jobs/saved')
    assert.deepEqual(
      saved.map((entry) => entry.job.title),
      [title.trim()],
    )
    assert.deepEqual(await seriousViolations(page), [])
    await shot('job-detail-saved')
  })

  it('applies with notes', async () => {
    await page.locator('button[aria-label="Apply to this job"]').click()
    await page.locator('textarea[aria-label="Application notes"]').fill('Referred by Sam — portfolio link in resume.')
    await shot('job-apply-dialog')
    assert.deepEqual(await seriousViolations(page), [])
    await page.locator('button[aria-label="Submit job application"]').click()
    await toast('Application submitted')
    await page.locator('#job-apply-dialog').waitFor({ state: 'hidden' })
    const applications = await api('GET', '/api/jobs/applications')
    assert.equal(applications.length, 1)
    assert.equal(applications[0].notes, 'Referred by Sam — portfolio link in resume.')
  })

  it('shows the new counters and activity on the dashboard', async () => {
    await page.locator('.drawer-side nav a[href="/"]').click()
    await page.locator('[data-stat-card="saved-jobs"] [data-stat-value]').waitFor()
    assert.equal(await page.locator('[data-stat-card="saved-jobs"] [data-stat-value]').textContent(), '1')
    const activity = page.locator('[data-dashboard-card="recent-activity"]')
    await activity.getByText('Job application recorded').waitFor()
    await activity.getByText('Job saved').first().waitFor()
    await page.getByText('Welcome, Ada Lovelace!').waitFor()
    // Setup was finished with a name and a local model: the next step is no longer setup.
    await page.getByRole('link', { name: 'Customize Resume' }).first().waitFor()
    assert.equal(await page.getByRole('link', { name: 'Complete Setup' }).count(), 0)
    assert.match(await page.locator('[data-pipeline-step="search"]').getAttribute('data-status'), /complete/)
    assert.deepEqual(await seriousViolations(page), [])
    await shot('dashboard')
  })

  it('claims a daily challenge in the gamification hub', async () => {
    await page.goto(`${stack.appUrl}/gamification`)
    await page.locator('[data-gamification="summary"]').waitFor()
    const xpBefore = await page.locator('[data-summary="xp"]').textContent()
    const claim = page.locator('button[aria-label^="Claim reward for challenge"]').first()
    await claim.waitFor()
    await shot('gamification-before-claim')
    await claim.click()
    await toast('Challenge completed')
    await page.waitForFunction((before) => document.querySelector('[data-summary="xp"]')?.textContent !== before, xpBefore)
    const challenges = (await api('GET', '/api/gamification/challenges')).data.challenges
    assert.ok(challenges.some((challenge) => challenge.completed))
    assert.deepEqual(await seriousViolations(page), [])
    await shot('gamification')
  })

  it('finds the studios of the fetched jobs and opens one', async () => {
    await page.goto(`${stack.appUrl}/studios`)
    await page.locator('[data-studio-card]').first().waitFor()
    await page.locator('#studios-search').fill('nordic')
    await page.waitForFunction(() => document.querySelectorAll('[data-studio-card]').length === 1)
    await page.locator('button[aria-label="Preview studio profile for Nordic Forge"]').click()
    await page.waitForURL((url) => new URL(url).searchParams.has('studio'))
    await page.locator('#studio-preview-title').getByText('Nordic Forge').waitFor()
    await shot('studio-preview')
    await page.locator('button[aria-label="Open full studio profile for Nordic Forge"]').click()
    await page.waitForURL((url) => /^\/studios\/[^/]+$/.test(new URL(url).pathname))
    await page.locator('#studio-detail-title').getByText('Nordic Forge').waitFor()
    assert.deepEqual(await seriousViolations(page), [])
    await shot('studio-detail')
  })

  it('shows the studio analytics', async () => {
    await page.goto(`${stack.appUrl}/studios/analytics`)
    await page.locator('[data-analytics="remote"]').waitFor()
    assert.deepEqual(await seriousViolations(page), [])
    await shot('studio-analytics')
  })

  it('has no serious accessibility violations in the dark theme, with data and a dialog open', async () => {
    // The light theme was checked view by view above; the dark one on the board (scores,
    // badges), on the apply dialog, and on the dashboard, gamification and studio views.
    await page.goto(`${stack.appUrl}/jobs`)
    await page.locator('button[aria-label="Toggle dark theme"]').click()
    await page.waitForFunction(() => document.documentElement.dataset.theme === 'business')
    await cards().first().waitFor()
    assert.deepEqual(await seriousViolations(page), [], 'the board in the dark theme')
    await cards().first().getByRole('button', { name: /^View job details for/ }).click()
    await page.locator('button[aria-label="Apply to this job"]').click()
    await page.locator('textarea[aria-label="Application notes"]').waitFor()
    assert.deepEqual(await seriousViolations(page), [], 'the apply dialog in the dark theme')
    await shot('job-apply-dialog-dark')
    await page.keyboard.press('Escape')
    await page.locator('#job-apply-dialog').waitFor({ state: 'hidden' })
    const darkViews = [
      ['/', '[data-stat-card="saved-jobs"] [data-stat-value]'],
      ['/gamification', '[data-gamification="summary"]'],
      ['/studios', '[data-studio-card]'],
      ['/studios/analytics', '[data-analytics="remote"]'],
    ]
    for (const [path, ready] of darkViews) {
      await page.goto(`${stack.appUrl}${path}`)
      await page.locator(ready).first().waitFor()
      assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'business')
      assert.deepEqual(await seriousViolations(page), [], `${path} in the dark theme`)
    }
  })
})
