import assert from 'node:assert/strict'
import { after, before, describe, it } from 'node:test'
import { runSetupFlow } from './flows/setup-flow.mjs'
import { seriousViolations } from './support/accessibility.mjs'
import { launchBrowser } from './support/browser.mjs'
import { CLIENT_DIST } from './support/static-client.mjs'
import { startStack } from './support/stack.mjs'
import { pageApiKey } from './support/workspace-api.mjs'
import { execFileSync } from 'node:child_process'
import { existsSync } from 'node:fs'
import { join } from 'node:path'

const pathIs = (expected) => (url) => new URL(url).pathname === expected

describe('first run and the workspace shell, against the real server', () => {
  let stack
  let browser
  let context
  let page

  before(async () => {
    assert.ok(existsSync(join(CLIENT_DIST, 'index.html')), 'build the client first: npm run build -w packages/client')
    stack = await startStack()
    browser = await launchBrowser()
    context = await browser.newContext({ viewport: { width: 1280, height: 900 } })
    page = await context.newPage()
  })

  after(async () => {
    await browser?.close()
    await stack?.stop()
  })

  it('has no serious accessibility violations on /setup', async () => {
    await page.goto(`${stack.appUrl}/setup`)
    await page.locator('#setup-name').waitFor()
    assert.deepEqual(await seriousViolations(page), [])
  })

  it('runs the setup and opens the workspace on the next step', async () => {
    const { landedOn } = await runSetupFlow(page, {
      appUrl: stack.appUrl,
      setupToken: await stack.server.readSetupToken(),
      localEndpoint: stack.model.endpoint,
      localModel: 'llama3.2',
    })
    // Completion checked the local model against the fake server before saving it.
    assert.ok(stack.model.requests.some((request) => request.startsWith('GET /v1/models')))
    // A fresh workspace has no resume yet, so the next step is the resume workspace.
    assert.equal(landedOn, '/resume')
    await page.locator('#main-content h1').waitFor()
    await page.getByText('Setup complete').waitFor()
    const profile = await (await fetch(`${stack.server.baseUrl}/api/user/profile`, { headers: await authHeader(context) })).json()
    assert.equal(profile.name, 'Ada Lovelace')
  })

  it('has no serious accessibility violations in the shell', async () => {
    await page.goto(`${stack.appUrl}/`)
    await page.locator('[data-next-step="primary"]').waitFor()
    assert.deepEqual(await seriousViolations(page), [])
  })

  it('keeps theme and locale across a reload, and the language changes the sidebar', async () => {
    await page.locator('button[aria-label="Toggle dark theme"]').click()
    await page.waitForFunction(() => document.documentElement.dataset.theme === 'business')
    // The theme is remembered once the server has saved it.
    await page.waitForFunction(() => document.cookie.includes('kor-theme=business'))
    await page.locator('button[aria-label="Account menu"]').click()
    await page.locator('#account-menu button[lang="es-ES"]').click()
    const sidebar = page.locator('.drawer-side nav')
    await sidebar.getByText('Empleos').waitFor()
    await page.reload()
    await page.locator('.drawer-side nav').getByText('Empleos').waitFor()
    assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'business')
    assert.equal(await page.evaluate(() => document.documentElement.lang), 'es-ES')
    const settings = await (await fetch(`${stack.server.baseUrl}/api/settings`, { headers: await authHeader(context) })).json()
    assert.equal(settings.theme, 'business')
    await page.locator('button[aria-label="Menú de cuenta"]').click()
    await page.locator('#account-menu button[lang="en-US"]').click()
    await page.locator('.drawer-side nav').getByText('Jobs').waitFor()
  })

  it('draws Japanese with real glyphs, not the missing-glyph box', async () => {
    assert.notEqual(execFileSync('fc-list', [':lang=ja'], { encoding: 'utf8' }).trim(), '', 'no font for Japanese is installed')
    await page.locator('button[aria-label="Account menu"]').click()
    await page.locator('#account-menu button[lang="ja-JP"]').click()
    const jobsLink = page.locator('.drawer-side nav a[href="/jobs"]')
    await jobsLink.getByText('求人').waitFor()
    // Each character of the sidebar's Japanese labels, and one no font draws (a private-use
    // code point), alone in the sidebar's font: without a Japanese font they all come out
    // as the same box.
    const characters = await page.evaluate(() => {
      const nav = document.querySelector('.drawer-side nav')
      const picked = [...new Set(nav.textContent.match(/[\u3040-\u30ff\u4e00-\u9fff]/g))].slice(0, 4)
      const row = document.createElement('div')
      row.id = 'glyph-probe'
      row.style.cssText = `position:fixed;top:0;left:0;z-index:99;background:#fff;color:#000;font:32px ${getComputedStyle(nav).fontFamily}`
      for (const character of [...picked, '\ue000']) {
        const cell = document.createElement('span')
        cell.dataset.glyph = character
        cell.style.cssText = 'display:inline-block;width:40px;height:40px'
        cell.textContent = character
        row.append(cell)
      }
      document.body.append(row)
      return picked
    })
    assert.equal(characters.length, 4, 'the Japanese sidebar has too few characters to compare')
    const shots = []
    for (const character of [...characters, '\ue000']) shots.push((await page.locator(`[data-glyph="${character}"]`).screenshot()).toString('base64'))
    await page.evaluate(() => document.getElementById('glyph-probe').remove())
    assert.equal(new Set(shots).size, shots.length, `characters drawn alike: ${characters.join('')}`)
    await page.locator('button[aria-label="アカウントメニュー"]').click()
    await page.locator('#account-menu button[lang="en-US"]').click()
    await jobsLink.getByText('Jobs').waitFor()
  })

  it('starts the Tab order with the skip link, then the navigation', async () => {
    await page.goto(`${stack.appUrl}/jobs`)
    await page.locator('#main-content h1').waitFor()
    await page.keyboard.press('Tab')
    assert.equal(await page.evaluate(() => document.activeElement?.textContent.trim()), 'Skip to content')
    await page.keyboard.press('Tab')
    assert.ok(await page.evaluate(() => document.activeElement?.closest('.drawer-side') !== null), 'the second stop is in the sidebar')
  })

  it('keeps the desktop layout at the window\'s minimum size, and a working drawer in a narrow browser', async () => {
    try {
      await page.setViewportSize({ width: 960, height: 640 })
      await page.locator('.drawer-side nav a[href="/studios"]').waitFor()
      assert.ok(await page.locator('.drawer-side nav a[href="/gamification"]').isVisible())
      assert.equal(await page.locator('nav[aria-label="Quick navigation"]').count(), 0)
      await page.setViewportSize({ width: 600, height: 800 })
      await page.locator('nav[aria-label="Quick navigation"]').waitFor()
      const toggle = page.locator('button[aria-label="Toggle sidebar"]')
      await toggle.click()
      await page.waitForFunction(() => document.activeElement?.closest('.drawer-side nav') != null)
      await page.keyboard.press('Escape')
      await page.locator('.drawer-side nav a[href="/studios"]').waitFor({ state: 'hidden' })
      assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'Toggle sidebar')
    } finally {
      await page.setViewportSize({ width: 1280, height: 900 })
    }
  })

  it('opens the workspace search with Ctrl+K and closes it with Escape', async () => {
    await page.locator('#main-content').click()
    await page.keyboard.press('Control+k')
    await page.locator('#workspace-omni-search-input').waitFor()
    assert.equal(await page.evaluate(() => document.activeElement?.id), 'workspace-omni-search-input')
    await page.keyboard.type('u')
    await page.getByText('Start typing to search').waitFor()
    await page.keyboard.press('Escape')
    await page.locator('#workspace-omni-search-input').waitFor({ state: 'hidden' })
  })

  it('goes to a view with the "g" shortcut', async () => {
    await page.locator('#main-content').click()
    await page.keyboard.press('g')
    await page.keyboard.press('j')
    await page.waitForURL(pathIs('/jobs'))
  })

  it('shows the 404 page for an unknown path', async () => {
    await page.goto(`${stack.appUrl}/nowhere`)
    await page.getByText('Page not found: /nowhere').waitFor()
    assert.match(await page.locator('main').textContent(), /Status: 404/)
  })

  it('sends the next navigation to /setup after a 401 clears the key', async () => {
    // Every call of the jobs view has been answered before the key goes, so the first 401
    // is the dashboard's.
    await page.goto(`${stack.appUrl}/jobs`, { waitUntil: 'networkidle' })
    await page.locator('#main-content h1').waitFor()
    const revoked = await fetch(`${stack.server.baseUrl}/api/auth/revoke`, { method: 'POST', headers: await authHeader(context) })
    assert.equal(revoked.status, 200)
    // The dashboard's statistics call now answers 401, which drops the held key.
    await page.locator('.drawer-side nav a[href="/"]').click()
    await page.locator('#main-content [role="alert"]').waitFor()
    await page.locator('.drawer-side nav a[href="/jobs"]').click()
    await page.waitForURL(pathIs('/setup'))
  })

  it('says the local service is not reachable when the server is gone, instead of a fresh setup', async () => {
    await stack.server.stop()
    await page.goto(`${stack.appUrl}/jobs`)
    await page.waitForURL(pathIs('/setup'))
    await page.getByRole('alert').getByText('The local service is not reachable').waitFor()
  })
})

/** The key the page stored, as a bearer header for direct calls. */
async function authHeader(context) {
  const [page] = context.pages()
  return { authorization: `Bearer ${await pageApiKey(page)}` }
}
