import assert from 'node:assert/strict'
import { mkdir, readFile } from 'node:fs/promises'
import { join, resolve } from 'node:path'
import { after, before, describe, it } from 'node:test'
import { runSetupFlow } from './flows/setup-flow.mjs'
import { seriousViolations } from './support/accessibility.mjs'
import { launchBrowser } from './support/browser.mjs'
import { startStack } from './support/stack.mjs'
import { callApi, pageApiKey } from './support/workspace-api.mjs'

const SHOTS = resolve(import.meta.dirname, '../../test-results/settings')

const colour = (lightness, hue) => `oklch(${lightness}% 0.1 ${hue})`
const LANTERN_LIGHT_THEME = {
  ...Object.fromEntries(
    ['base100', 'base200', 'base300', 'neutralContent'].map((key, index) => [key, colour(99 - index * 3, 80)]),
  ),
  ...Object.fromEntries(
    ['baseContent', 'primary', 'secondary', 'accent', 'neutral', 'info', 'success', 'error'].map((key) => [key, colour(35, 40)]),
  ),
  ...Object.fromEntries(
    ['primaryContent', 'secondaryContent', 'accentContent', 'infoContent', 'successContent', 'errorContent'].map((key) => [key, colour(98, 40)]),
  ),
  warning: colour(80, 90),
  warningContent: colour(20, 90),
  primary: 'oklch(38% 0.16 35 / .9)',
  radiusSelector: '0.25rem',
  radiusField: '0.25rem',
  radiusBox: '0.75rem',
  sizeSelector: '0.25rem',
  sizeField: '0.25rem',
  border: '1px',
  depth: '0',
  noise: '0',
}

describe('Settings: every section saved through the real server and read back after a reload', () => {
  let stack
  let browser
  let page
  let key

  const shot = (name) => page.screenshot({ path: join(SHOTS, `${name}.png`), fullPage: true })
  const api = (method, path, body) => callApi(stack.server.baseUrl, key, method, path, body)
  const toast = (text) => page.locator('#toast-container').getByText(text, { exact: true }).waitFor()
  const openSection = async (section) => {
    await page.goto(`${stack.appUrl}/settings?section=${section}`)
    await page.getByRole('heading', { name: 'Settings', exact: true }).waitFor()
  }
  const reload = async () => {
    await page.reload()
    await page.getByRole('heading', { name: 'Settings', exact: true }).waitFor()
  }
  // A socket opened by the page with a ticket bought with the given key; resolves once open.
  const openPageSocket = (apiKey) =>
    page.evaluate(
      async ({ baseUrl, apiKey }) => {
        const answer = await fetch(`${baseUrl}/api/auth/ws-ticket`, { method: 'POST', headers: { authorization: `Bearer ${apiKey}` } })
        const { ticket } = await answer.json()
        const socket = new WebSocket(`${baseUrl.replace('http', 'ws')}/api/ws/automation?ticket=${ticket}`)
        window.__testSocketClosed = new Promise((resolve) => socket.addEventListener('close', () => resolve(true)))
        await new Promise((resolve, reject) => {
          socket.addEventListener('open', resolve)
          socket.addEventListener('error', reject)
        })
      },
      { baseUrl: stack.server.baseUrl, apiKey },
    )
  // What another window of the client editing the same JSON field sends to this one.
  const editJsonField = (collabKey, value) =>
    page.evaluate(
      ({ name, text }) => {
        const channel = new BroadcastChannel(name)
        channel.postMessage(text)
        channel.close()
      },
      { name: `kor-json-editor-collab:${collabKey}`, text: typeof value === 'string' ? value : JSON.stringify(value, null, 2) },
    )
  const pageSocketClosed = () =>
    page.evaluate(() => Promise.race([window.__testSocketClosed, new Promise((resolve) => setTimeout(() => resolve(false), 5000))]))

  before(async () => {
    await mkdir(SHOTS, { recursive: true })
    stack = await startStack()
    browser = await launchBrowser()
    const context = await browser.newContext({ viewport: { width: 1280, height: 900 }, acceptDownloads: true })
    page = await context.newPage()
    await runSetupFlow(page, { appUrl: stack.appUrl, setupToken: await stack.server.readSetupToken(), localEndpoint: stack.model.endpoint })
    key = await pageApiKey(page)
  })

  after(async () => {
    await browser?.close()
    await stack?.stop()
  })

  it('profile: edits are stored, emptied fields removed, and the form shows them after a reload', async () => {
    await openSection('profile')
    await page.locator('#settings-profile-location').fill('Montréal')
    await page.locator('#settings-profile-email').fill('ada@example.org')
    await page.getByRole('button', { name: 'Save user profile settings' }).click()
    await toast('Profile saved')

    await page.locator('#settings-profile-currentRole').fill('Technical Designer')
    await page.locator('#settings-profile-location').fill('')
    await page.locator('#settings-profile-technical').fill('Unity, , Houdini,')
    await page.getByRole('button', { name: 'Save user profile settings' }).click()
    await toast('Profile saved')
    const stored = await api('GET', '/api/user/profile')
    assert.equal(stored.currentRole, 'Technical Designer')
    assert.equal(stored.location, undefined)
    assert.deepEqual(stored.technicalSkills, ['Unity', 'Houdini'])

    await reload()
    assert.equal(await page.locator('#settings-profile-currentRole').inputValue(), 'Technical Designer')
    assert.equal(await page.locator('#settings-profile-technical').inputValue(), 'Unity, Houdini')
    assert.equal(await page.locator('#settings-profile-location').inputValue(), '')

    await page.locator('#settings-profile-name').fill('A')
    await page.getByRole('button', { name: 'Save user profile settings' }).click()
    await toast('Name must be at least 2 characters')
    assert.equal((await api('GET', '/api/user/profile')).name, 'Ada Lovelace')
    await shot('profile')
    assert.deepEqual(await seriousViolations(page), [])
  })

  it('preferences: theme, language and notifications survive a reload', async () => {
    await openSection('preferences')
    await page.getByRole('checkbox', { name: 'Toggle theme preference' }).click()
    await toast('Theme saved')
    assert.equal(await page.locator('html').getAttribute('data-theme'), 'business')
    await page.locator('#settings-preferences-language').selectOption('fr-FR')
    await page.getByRole('checkbox', { name: 'Job alert notifications' }).uncheck()
    await page.getByRole('button', { name: 'Save user preferences' }).click()
    await toast('Preferences saved')

    await reload()
    assert.equal(await page.locator('#settings-preferences-language').inputValue(), 'fr-FR')
    assert.equal(await page.getByRole('checkbox', { name: 'Job alert notifications' }).isChecked(), false)
    assert.equal(await page.getByRole('checkbox', { name: 'Toggle theme preference' }).isChecked(), true)
    const settings = await api('GET', '/api/settings')
    assert.equal(settings.theme, 'business')
    assert.equal(settings.language, 'fr-FR')
    assert.equal(settings.notifications.jobAlerts, false)
    await shot('preferences-dark')
    assert.deepEqual(await seriousViolations(page), [])
  })

  it('automation: browser defaults are stored and shown after a reload', async () => {
    await openSection('automation')
    await page.getByRole('checkbox', { name: /Headless Mode/ }).uncheck()
    await page.locator('#settings-automation-defaultTimeout').fill('45')
    await page.locator('#settings-automation-maxConcurrentRuns').fill('3')
    await page.locator('#settings-automation-browser').selectOption('chromium')
    await page.getByRole('button', { name: 'Save automation settings' }).click()
    await toast('Automation settings saved')
    await reload()
    assert.equal(await page.locator('#settings-automation-defaultTimeout').inputValue(), '45')
    assert.equal(await page.locator('#settings-automation-maxConcurrentRuns').inputValue(), '3')
    assert.equal(await page.locator('#settings-automation-browser').inputValue(), 'chromium')
    assert.equal(await page.getByRole('checkbox', { name: /Headless Mode/ }).isChecked(), false)
    const stored = (await api('GET', '/api/settings')).automationSettings
    assert.equal(stored.defaultTimeout, 45)
    assert.equal(stored.headless, false)
  })

  it('e-mail delivery: transport and password are stored, the password never comes back', async () => {
    await openSection('emailDelivery')
    const readiness = page.locator('[data-email-readiness]')
    await page.locator('#settings-email-from').fill('not-an-address')
    await page.getByRole('button', { name: 'Save Delivery Settings' }).click()
    await toast('Enter a valid sender email for email delivery')
    await page.locator('#settings-email-host').fill(' smtp.studio.test ')
    await page.locator('#settings-email-from').fill('jobs@studio.test')
    await page.locator('#settings-email-username').fill('jobs@studio.test')
    await page.locator('#settings-email-security').selectOption('tls')
    await page.getByRole('button', { name: 'Save Delivery Settings' }).click()
    await toast('Email delivery settings saved')
    assert.equal(await readiness.textContent(), 'Needs setup')
    await page.locator('#settings-email-password').fill('s3cret-smtp-pass')
    await page.getByRole('button', { name: 'Save Password' }).click()
    await toast('Email delivery password saved')
    await readiness.getByText('Ready', { exact: true }).waitFor()
    assert.equal(await page.locator('#settings-email-password').inputValue(), '')

    await reload()
    assert.equal(await page.locator('#settings-email-host').inputValue(), 'smtp.studio.test')
    assert.equal(await page.locator('#settings-email-security').inputValue(), 'tls')
    await readiness.getByText('Ready', { exact: true }).waitFor()
    const settings = await api('GET', '/api/settings')
    assert.equal(settings.hasEmailTransportPassword, true)
    assert.doesNotMatch(JSON.stringify(settings), /s3cret-smtp-pass/)
    await shot('email-delivery')
    assert.deepEqual(await seriousViolations(page), [])

    await page.getByRole('button', { name: 'Clear Password' }).click()
    await toast('Email delivery password cleared')
    await readiness.getByText('Needs setup', { exact: true }).waitFor()
    assert.equal((await api('GET', '/api/settings')).hasEmailTransportPassword, false)
  })

  it('AI providers: keys are stored but never shown, a provider is tested, routing survives a reload', async () => {
    await openSection('aiProviders')
    await page.getByRole('button', { name: 'Expand OpenAI provider settings' }).click()
    await page.locator('#settings-ai-openai-credential').fill('sk-test-openai-0123456789')
    await page.getByRole('button', { name: 'Save AI provider credentials' }).click()
    await toast('API keys saved')
    const stored = await api('GET', '/api/settings')
    assert.equal(stored.hasOpenaiKey, true)
    assert.doesNotMatch(JSON.stringify(stored), /sk-test-openai/)
    assert.equal(await page.locator('#settings-ai-openai-credential').inputValue(), '')
    await page.locator('[data-provider-tile="openai"]').getByText('Configured').waitFor()

    await page.getByRole('button', { name: 'Expand Local Model provider settings' }).click()
    await page.locator('#settings-ai-local-credential').fill(stack.model.endpoint)
    await page.locator('[data-provider="local"]').getByRole('button', { name: 'Test AI provider connection' }).click()
    await toast('Connection successful')
    await page.locator('[data-provider-tile="local"]').getByText('Connected').waitFor()

    await page.getByRole('combobox', { name: 'Select provider for Interview Feedback' }).selectOption('claude')
    await page.getByRole('textbox', { name: 'Set model override for Interview Feedback' }).fill('claude-sonnet-5')
    await page.locator('#settings-ai-preferred').selectOption('openai')
    await page.getByRole('button', { name: 'Save chat default' }).click()
    await toast('AI routing saved')
    await page.getByText('Preferred provider updated').waitFor()

    await reload()
    assert.equal(await page.getByRole('combobox', { name: 'Select provider for Interview Feedback' }).inputValue(), 'claude')
    assert.equal(await page.getByRole('textbox', { name: 'Set model override for Interview Feedback' }).inputValue(), 'claude-sonnet-5')
    assert.equal(await page.getByRole('combobox', { name: 'Select provider for Chat' }).inputValue(), 'openai')
    const routed = await api('GET', '/api/settings')
    assert.equal(routed.preferredProvider, 'openai')
    assert.deepEqual(routed.aiRouting.interviewFeedback, { provider: 'claude', model: 'claude-sonnet-5' })
    await shot('ai-providers')
    assert.deepEqual(await seriousViolations(page), [])
  })

  it('brand: invalid tokens are refused, a saved brand dresses the shell at once and after a reload', async () => {
    await openSection('brand')
    await page.getByRole('tab', { name: 'Theme tokens' }).click()
    await editJsonField('brand-light-theme', '{ "primary": "#ff0000" }')
    await page.getByRole('button', { name: 'Save brand control plane settings' }).click()
    await toast('Light theme JSON is invalid.')

    await editJsonField('brand-light-theme', LANTERN_LIGHT_THEME)
    await page.getByRole('tab', { name: 'Identity' }).click()
    await page.locator('#settings-brand-name').fill('Lantern Forge')
    await page.locator('[data-brand-preview="light"]').getByText('Lantern Forge').waitFor()
    await page.getByRole('tab', { name: 'Identity' }).press('ArrowLeft')
    assert.equal(await page.evaluate(() => document.activeElement?.textContent?.trim()), 'Content')
    await editJsonField('brand-content-overrides', { 'nav.jobs': 'Job Radar' })
    await page.getByRole('button', { name: 'Save brand control plane settings' }).click()
    await toast('Brand settings saved')
    await page.locator('nav').getByText('Job Radar', { exact: true }).first().waitFor()

    await reload()
    assert.equal(await page.locator('#settings-brand-name').inputValue(), 'Lantern Forge')
    await page.locator('nav').getByText('Job Radar', { exact: true }).first().waitFor()
    const brand = (await api('GET', '/api/settings')).brandSettings
    assert.equal(brand.name, 'Lantern Forge')
    assert.deepEqual(brand.content.contentOverrides, { 'nav.jobs': 'Job Radar' })
    assert.equal(brand.lightTheme.primary, LANTERN_LIGHT_THEME.primary)
    await shot('brand')
  })

  it('job intelligence: collections are checked before sending, providers and taxonomy survive a reload', async () => {
    await openSection('jobIntelligence')
    await page.getByRole('checkbox', { name: 'Enable GrackleHQ job portal scraper' }).check()
    await page.locator('#settings-jobs-greenhouseMaxPages').fill('7')
    await editJsonField('provider-company-boards', [{ name: 'Lantern', token: 'lantern', type: 'lever', enabled: true, priority: 1001 }])
    await page.getByRole('button', { name: 'Save job provider configuration' }).click()
    await page.locator('#toast-container').getByText(/^Provider configuration JSON is invalid\. companyBoards — 0\.priority: /).waitFor()

    await editJsonField('provider-company-boards', [{ name: 'Lantern', token: 'lantern', type: 'lever', enabled: true, priority: 10 }])
    await page.getByRole('button', { name: 'Save job provider configuration' }).click()
    await toast('Job provider configuration saved.')

    await editJsonField('taxonomy-studio-rules', '[{ "id": "x" }]')
    await page.getByRole('button', { name: 'Save persisted taxonomy configuration' }).click()
    await toast('Taxonomy JSON is invalid.')
    await editJsonField('taxonomy-studio-rules', [{ id: 'Indie:0:lantern', studioType: 'Indie', keyword: 'lantern', sortOrder: 0, enabled: true }])
    await page.getByRole('button', { name: 'Save persisted taxonomy configuration' }).click()
    await toast('Job taxonomy saved.')

    await reload()
    assert.equal(await page.locator('#settings-jobs-greenhouseMaxPages').inputValue(), '7')
    assert.equal(await page.getByRole('checkbox', { name: 'Enable GrackleHQ job portal scraper' }).isChecked(), true)
    const settings = await api('GET', '/api/settings')
    const providers = settings.automationSettings.jobProviders
    assert.equal(providers.greenhouseMaxPages, 7)
    assert.deepEqual(providers.companyBoards, [{ name: 'Lantern', token: 'lantern', type: 'lever', enabled: true, priority: 10 }])
    assert.equal(providers.gamingPortals.find((portal) => portal.id === 'grackle').enabled, true)
    assert.equal(settings.automationSettings.defaultTimeout, 45)
    assert.deepEqual(settings.jobTaxonomy.studioRules.map((rule) => rule.keyword), ['lantern'])
    await shot('job-intelligence')
    assert.deepEqual(await seriousViolations(page), [])
  })

  it('backup: a corrupt or foreign file changes nothing; the exported file restores the workspace', async () => {
    await openSection('preferences')
    const [download] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: 'Download a workspace backup JSON file' }).click()])
    assert.match(download.suggestedFilename(), /^kor-workspace-backup-\d{4}-\d{2}-\d{2}\.json$/)
    const exported = await readFile(await download.path(), 'utf8')
    const backup = JSON.parse(exported)
    assert.equal(typeof backup.version, 'string')
    assert.doesNotMatch(exported, new RegExp(key))
    await toast('Workspace backup downloaded')
    const profileBefore = await api('GET', '/api/user/profile')
    const studiosBefore = await api('GET', '/api/studios')

    await api('PUT', '/api/user/profile', { name: 'Someone Else' })
    await api('POST', '/api/studios', { name: 'Added After Export', type: 'Indie' })
    const file = page.locator('[data-backup-file]')
    await file.setInputFiles({ name: 'cut.json', mimeType: 'application/json', buffer: Buffer.from(exported.slice(0, exported.length / 2)) })
    await toast('Selected file is not a valid workspace backup')
    const foreign = { version: '1', exportedAt: '2026-01-01T00:00:00.000Z', tables: { not_a_table: [] } }
    await file.setInputFiles({ name: 'foreign.json', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(foreign)) })
    await page.locator('#toast-container .alert-error').last().waitFor()
    assert.equal((await api('GET', '/api/user/profile')).name, 'Someone Else')

    await file.setInputFiles({ name: download.suggestedFilename(), mimeType: 'application/json', buffer: Buffer.from(exported) })
    await toast('Workspace backup imported')
    const profileAfter = await api('GET', '/api/user/profile')
    assert.equal(profileAfter.name, profileBefore.name)
    assert.deepEqual(profileAfter.technicalSkills, profileBefore.technicalSkills)
    assert.deepEqual(
      (await api('GET', '/api/studios')).map((studio) => studio.id).sort(),
      studiosBefore.map((studio) => studio.id).sort(),
    )
  })

  it('access key: rotation replaces the key at once, closes open sockets, and this window keeps working', async () => {
    await openSection('profile')
    await page.getByText('An API key is configured for this workspace.').waitFor()
    await openPageSocket(key)
    await page.getByRole('button', { name: 'Rotate workspace API key' }).click()
    await page.locator('#settings-key-confirm').getByRole('button', { name: 'Rotate key' }).click()
    await toast('API key rotated — save the new key now')
    const newKey = (await page.locator('[data-new-key]').textContent()).trim()
    assert.notEqual(newKey, key)
    assert.equal(await pageSocketClosed(), true)
    await assert.rejects(api('GET', '/api/settings'), /401/)
    key = newKey
    assert.equal(await pageApiKey(page), newKey)
    await shot('access-rotated')
    await reload()
    await page.getByText('An API key is configured for this workspace.').waitFor()
  })

  it('access key: revocation ends every session, open sockets included', async () => {
    await openPageSocket(key)
    await page.getByRole('button', { name: 'Revoke workspace API key' }).click()
    await page.locator('#settings-key-confirm').getByRole('button', { name: 'Revoke key' }).click()
    await toast('API key revoked')
    assert.equal(await pageSocketClosed(), true)
    await assert.rejects(api('GET', '/api/settings'), /401/)
  })
})
