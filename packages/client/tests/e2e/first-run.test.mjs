import assert from 'node:assert/strict'
import { after, before, describe, it } from 'node:test'
import { runSetupFlow } from './flows/setup-flow.mjs'
import { launchBrowser } from './support/browser.mjs'
import { startStack } from './support/stack.mjs'
import { callApi, pageApiKey } from './support/workspace-api.mjs'

const pathIs = (expected) => (url) => new URL(url).pathname === expected

describe('a brand-new workspace and a second browser, against the real server', () => {
  let stack
  let browser
  let first
  let key

  before(async () => {
    stack = await startStack()
    browser = await launchBrowser()
    first = await (await browser.newContext({ viewport: { width: 1280, height: 900 } })).newPage()
  })

  after(async () => {
    await browser?.close()
    await stack?.stop()
  })

  it('shows the onboarding card and no progression until the user has done something', async () => {
    // Setup without a name records no action: the workspace is as new as it gets.
    await runSetupFlow(first, {
      appUrl: stack.appUrl,
      setupToken: await stack.server.readSetupToken(),
      localEndpoint: stack.model.endpoint,
      name: '',
      role: '',
    })
    key = await pageApiKey(first)
    await first.goto(`${stack.appUrl}/`)
    await first.getByText('Stand up your hiring workspace').waitFor()
    await first.goto(`${stack.appUrl}/gamification`)
    await first.getByText('No progression data yet').waitFor()
  })

  it('opens a workspace that already has a key from a fresh browser with the pasted key', async () => {
    const second = await (await browser.newContext({ viewport: { width: 1280, height: 900 } })).newPage()
    await second.goto(`${stack.appUrl}/jobs`)
    await second.waitForURL(pathIs('/setup'))
    await second.locator('#setup-name').fill('Grace Hopper')
    await second.locator('[data-setup-action="profile-next"]').click()
    await second.locator('[data-setup-action="ai-next"]').click()
    await second.locator('#setup-existing-key').fill(key)
    await second.locator('[data-setup-action="complete"]').click()
    await second.waitForURL((url) => new URL(url).pathname !== '/setup')
    await second.locator('#main-content h1').waitFor()
    assert.equal(await pageApiKey(second), key)
    // The stored local model was kept, not replaced by the form's default.
    const settings = await callApi(stack.server.baseUrl, key, 'GET', '/api/settings')
    assert.equal(settings.localModelEndpoint, stack.model.endpoint)
    assert.equal((await callApi(stack.server.baseUrl, key, 'GET', '/api/user/profile')).name, 'Grace Hopper')
  })
})
