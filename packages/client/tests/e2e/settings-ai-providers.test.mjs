import assert from 'node:assert/strict'
import { after, before, describe, it } from 'node:test'
import { seriousViolations } from './support/accessibility.mjs'
import { openSettingsWorkspace } from './support/settings-page.mjs'

describe('Settings: AI providers against the real server and a loopback model server', () => {
  let w

  before(async () => {
    w = await openSettingsWorkspace()
  })

  after(async () => {
    await w?.close()
  })

  it('AI providers: keys are stored but never shown, a provider is tested, routing survives a reload', async () => {
    const { page } = w
    await w.openSection('aiProviders')
    await page.locator('[data-provider="openai"] > summary').click()
    await page.locator('#settings-ai-openai-credential').fill('sk-test-openai-0123456789')
    await w.expectToast('API keys saved', () => page.getByRole('button', { name: 'Save AI provider credentials' }).click())
    const stored = await w.api('GET', '/api/settings')
    assert.equal(stored.hasOpenaiKey, true)
    assert.doesNotMatch(JSON.stringify(stored), /sk-test-openai/)
    assert.equal(await page.locator('#settings-ai-openai-credential').inputValue(), '')
    await page.locator('[data-provider-tile="openai"]').getByText('Configured').waitFor()

    await page.locator('[data-provider="local"] > summary').click()
    await page.locator('#settings-ai-local-credential').fill(w.stack.model.endpoint)
    await w.expectToast('Connection successful', () => page.locator('[data-provider="local"]').getByRole('button', { name: 'Test AI provider connection' }).click())
    await page.locator('[data-provider-tile="local"]').getByText('Connected').waitFor()

    await page.getByRole('combobox', { name: 'Select provider for Interview Feedback' }).selectOption('claude')
    await page.getByRole('combobox', { name: 'Set model override for Interview Feedback' }).fill('claude-sonnet-5')
    await page.locator('#settings-ai-preferred').selectOption('openai')
    await w.expectToast('AI routing saved', () => page.getByRole('button', { name: 'Save chat default' }).click())
    await page.getByText('Preferred provider updated').waitFor()

    await w.reload()
    assert.equal(await page.getByRole('combobox', { name: 'Select provider for Interview Feedback' }).inputValue(), 'claude')
    assert.equal(await page.getByRole('combobox', { name: 'Set model override for Interview Feedback' }).inputValue(), 'claude-sonnet-5')
    assert.equal(await page.getByRole('combobox', { name: 'Select provider for Chat' }).inputValue(), 'openai')
    const routed = await w.api('GET', '/api/settings')
    assert.equal(routed.preferredProvider, 'openai')
    assert.deepEqual(routed.aiRouting.interviewFeedback, { provider: 'claude', model: 'claude-sonnet-5' })
    await w.shot('ai-providers')
    assert.deepEqual(await seriousViolations(page), [])
  })
})
