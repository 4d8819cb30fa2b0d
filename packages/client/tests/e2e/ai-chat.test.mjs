import assert from 'node:assert/strict'
import { mkdir } from 'node:fs/promises'
import { join, resolve } from 'node:path'
import { after, before, describe, it } from 'node:test'
import { runSetupFlow } from './flows/setup-flow.mjs'
import { seriousViolations } from './support/accessibility.mjs'
import { launchBrowser } from './support/browser.mjs'
import { startStack } from './support/stack.mjs'
import { callApi, pageApiKey } from './support/workspace-api.mjs'

const SHOTS = resolve(import.meta.dirname, '../../test-results/ai-chat')
const GENERAL_PROMPT = 'What should I focus on next in my job search?'
const COACHING = 'Polish one portfolio piece this week, then apply to two studios that ship in Unreal.'

/** The fake model's answers: coaching for chat, the exact JSON for the JSON-only check. */
function reply(content) {
  if (content.includes('17 plus 25')) return '{"status":"ok","sum":42}'
  return COACHING
}

describe('AI chat and dashboard against the real server and a fake model', () => {
  let stack
  let browser
  let page
  let key
  const streamed = []

  const api = (method, path, body) => callApi(stack.server.baseUrl, key, method, path, body)
  const shot = (name) => page.screenshot({ path: join(SHOTS, `${name}.png`), fullPage: true })
  const toast = (text) => page.locator('#toast-container').getByText(text).first().waitFor()
  const log = () => page.getByRole('log', { name: 'Conversation' })

  before(async () => {
    await mkdir(SHOTS, { recursive: true })
    stack = await startStack({
      model: {
        reply: (content, body) => {
          streamed.push(Boolean(body.stream))
          return reply(content)
        },
      },
    })
    browser = await launchBrowser()
    page = await (await browser.newContext({ viewport: { width: 1280, height: 900 } })).newPage()
    await runSetupFlow(page, { appUrl: stack.appUrl, setupToken: await stack.server.readSetupToken(), localEndpoint: stack.model.endpoint })
    key = await pageApiKey(page)
  })

  after(async () => {
    await browser?.close()
    await stack?.stop()
  })

  it('greets, suggests and streams a reply that the server keeps', async () => {
    await page.goto(`${stack.appUrl}/ai`)
    await page.waitForURL((url) => new URL(url).pathname === '/ai/chat')
    await log().getByText('What are we moving forward on today').waitFor()
    await page.getByText('Context: General').first().waitFor()
    assert.deepEqual(await seriousViolations(page), [])
    await shot('chat-start')

    streamed.length = 0
    await page.getByRole('button', { name: GENERAL_PROMPT }).first().click()
    const composer = page.getByRole('textbox', { name: 'Message' })
    assert.equal(await composer.inputValue(), GENERAL_PROMPT)
    await composer.press('Enter')
    await log().getByText(COACHING).waitFor()
    await page.getByText('Ready when you are').waitFor()
    assert.deepEqual(streamed, [true], 'the reply came over the chat socket, not the HTTP fallback')
    assert.equal(await composer.inputValue(), '')

    const { sessions } = await api('GET', '/api/ai/chat/sessions')
    assert.equal(sessions.length, 1)
    const conversation = await api('GET', `/api/ai/chat/sessions/${encodeURIComponent(sessions[0].id)}`)
    assert.deepEqual(
      conversation.messages.map((message) => [message.role, message.content]),
      [
        ['user', GENERAL_PROMPT],
        ['assistant', COACHING],
      ],
    )
    assert.deepEqual(await seriousViolations(page), [])
    await shot('chat-reply')

    await page.getByRole('button', { name: 'Clear' }).click()
    await page.waitForFunction(() => document.querySelectorAll('[role="log"] article').length === 1)
  })

  it('keeps a changed speech profile in the settings', async () => {
    await page.getByText('Speech Model Profiles').click()
    await page.getByLabel('Speech-to-text provider').selectOption('openai')
    assert.equal(await page.getByLabel('Speech-to-text model').inputValue(), 'gpt-4o-mini-transcribe')
    await page.getByText('You have unsaved speech profile changes.').waitFor()
    await page.getByLabel('Text-to-speech endpoint').fill('')
    await page.getByRole('button', { name: 'Save Speech Profile' }).click()
    await toast('Speech profile saved')
    const settings = await api('GET', '/api/settings')
    assert.deepEqual(settings.automationSettings.speech.stt, {
      provider: 'openai',
      model: 'gpt-4o-mini-transcribe',
      endpoint: 'http://127.0.0.1:8090/v1',
    })
    assert.equal(settings.automationSettings.speech.tts.endpoint, 'http://127.0.0.1:8880/v1')
    await shot('chat-speech-profile')
  })

  it('shows readiness, usage and the JSON check on the AI dashboard, and saves the preference', async () => {
    await page.goto(`${stack.appUrl}/ai/dashboard`)
    await page.getByRole('heading', { name: 'AI Dashboard' }).waitFor()
    const local = page.locator('li', { has: page.getByRole('heading', { name: 'Local Model' }) })
    await local.getByText('Healthy').waitFor()
    await page.locator('.stat', { hasText: 'Total Requests' }).getByText('2').waitFor()
    await local.getByRole('button', { name: 'Test Connection for Local Model' }).click()
    await local.getByText('Connectivity OK').waitFor()
    await local.getByText('the model keeps to JSON').waitFor()
    assert.deepEqual(await seriousViolations(page), [])
    await shot('ai-dashboard')

    await page.getByLabel('Model', { exact: true }).selectOption('llama3.2')
    await page.getByRole('button', { name: 'Save Preference' }).click()
    await toast('AI preference saved.')
    const settings = await api('GET', '/api/settings')
    assert.equal(settings.preferredProvider, 'local')
    assert.equal(settings.preferredModel, 'llama3.2')
    assert.deepEqual(settings.aiRouting.chat, { provider: 'local', model: 'llama3.2' })
  })
})
