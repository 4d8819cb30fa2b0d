import assert from 'node:assert/strict'
import { mkdir } from 'node:fs/promises'
import { join, resolve } from 'node:path'
import { after, before, describe, it } from 'node:test'
import { runSetupFlow } from './flows/setup-flow.mjs'
import { seriousViolations } from './support/accessibility.mjs'
import { launchBrowser } from './support/browser.mjs'
import { freePort } from './support/free-port.mjs'
import { startStack } from './support/stack.mjs'
import { callApi, pageApiKey } from './support/workspace-api.mjs'

const SHOTS = resolve(import.meta.dirname, '../../test-results/interview-practice')

/** A local model playing interviewer: numbered questions, and every answer scored 84. */
function interviewerReply(_lastUserMessage, body) {
  const system = body.messages?.[0]?.content ?? ''
  const prompt = body.messages?.[1]?.content ?? ''
  if (system.includes('preparing a practice interview')) {
    const count = Number(/Write exactly (\d+)/.exec(prompt)?.[1] ?? 3)
    const questions = Array.from({ length: count }, (_, index) => ({
      question: `Model question ${index + 1}: how did you ship your hardest feature?`,
      type: index === 0 ? 'intro' : 'behavioral',
      difficulty: 'medium',
      expectedDuration: 120,
      tags: ['shipping'],
    }))
    return JSON.stringify({ questions, interviewer: { name: 'Dana Voss', role: 'Lead Engineer', background: 'Engine work', style: 'Direct' } })
  }
  if (system.includes('scoring')) {
    return JSON.stringify({
      score: 84,
      feedback: 'Clear story with a measured result.',
      strengths: ['Concrete numbers'],
      improvements: ['Say more about the team'],
      star: { situation: true, task: true, action: true, result: true, resultQuantified: true },
    })
  }
  return 'Ready.'
}

const ANSWER =
  'At my last studio our build took 40 minutes and my task was to speed it up. I profiled the pipeline, then I set up ' +
  'incremental builds because most time went into recompiling unchanged code. As a result the build dropped to 6 minutes.'

describe('interview practice: set-up, session and history against the real server', () => {
  let stack
  let browser
  let page
  let key
  let studioId

  const shot = (name) => page.screenshot({ path: join(SHOTS, `${name}.png`), fullPage: true })
  const toast = (text) => page.locator('#toast-container').getByText(text).first().waitFor()
  const main = () => page.locator('#main-content')

  async function answerCurrentQuestion(label) {
    await main().locator('textarea[name="response"]').fill(ANSWER)
    await main().getByRole('button', { name: label, exact: true }).click()
    await toast('Response recorded')
  }

  before(async () => {
    await mkdir(SHOTS, { recursive: true })
    stack = await startStack({ model: { reply: interviewerReply } })
    browser = await launchBrowser()
    page = await (await browser.newContext({ viewport: { width: 1280, height: 900 } })).newPage()
    await runSetupFlow(page, { appUrl: stack.appUrl, setupToken: await stack.server.readSetupToken(), localEndpoint: stack.model.endpoint })
    key = await pageApiKey(page)
    studioId = (await callApi(stack.server.baseUrl, key, 'POST', '/api/studios', { name: 'Ember Games', type: 'Indie', location: 'Montreal' })).id
  })

  after(async () => {
    await browser?.close()
    await stack?.stop()
  })

  it('sets up a studio drill and answers every question with AI feedback', async () => {
    await page.goto(`${stack.appUrl}/interview?studio=${encodeURIComponent(studioId)}`)
    const dialog = page.locator('#interview-config-dialog')
    await dialog.getByText('Configure Interview').waitFor()
    assert.match(await dialog.locator('#studio-selector-value').textContent(), /Ember Games/)
    await dialog.locator('select[name="questionCount"]').selectOption('3')
    await dialog.locator('select[name="conversationStyle"]').selectOption('structured')
    await shot('hub-dialog')
    await dialog.getByRole('button', { name: 'Start Interview' }).click()
    await toast('Interview session started')
    await page.waitForURL((url) => new URL(url).pathname === '/interview/session')

    await main().getByText('Question 1 of 3').waitFor()
    await main().getByText('Model question 1: how did you ship your hardest feature?').first().waitFor()
    assert.deepEqual(await seriousViolations(page), [])
    await shot('session-start')

    await answerCurrentQuestion('Submit & Next')
    await main().getByText('Question 2 of 3').waitFor()
    await main().getByText('Score: 84%').waitFor()
    await answerCurrentQuestion('Submit & Next')
    await main().getByText('Question 3 of 3').waitFor()
    await answerCurrentQuestion('Submit & Finish')

    // The last answer completes the interview and opens its history entry.
    await toast('Interview completed')
    await page.waitForURL((url) => new URL(url).pathname === '/interview/history')
    const detail = page.locator('[data-testid="history-detail"]')
    await detail.locator('[data-testid="assessment-source"]').getByText('AI assessed').waitFor()
    await detail.getByText('local · llama3.2').waitFor()
    await detail.getByText('3 AI · 0 heuristic · 0 unattributed').waitFor()
    assert.equal((await detail.locator('[data-testid="overall-score"]').textContent()).trim(), '84%')
    assert.deepEqual(await seriousViolations(page), [])
    await shot('history-ai')
  })

  it('ends with heuristic feedback when the provider is down', async () => {
    // The local model stops answering: its endpoint now names a port nobody listens on.
    await callApi(stack.server.baseUrl, key, 'PUT', '/api/settings/api-keys', {
      localModelEndpoint: `http://127.0.0.1:${await freePort()}/v1`,
    })
    await page.goto(`${stack.appUrl}/interview`)
    await main().getByRole('button', { name: 'Start Studio Drill' }).click()
    const dialog = page.locator('#interview-config-dialog')
    await dialog.locator('#studio-selector-value').click()
    await dialog.locator('input[name="studioSearch"]').fill('ember')
    await dialog.locator('input[name="studioSearch"]').press('Enter')
    await dialog.locator('select[name="questionCount"]').selectOption('3')
    await dialog.getByRole('button', { name: 'Start Interview' }).click()
    await page.waitForURL((url) => new URL(url).pathname === '/interview/session')

    // The built-in bank asks: an opening question first.
    await main().getByText('Question 1 of 3').waitFor()
    await main().getByText('Introduction').first().waitFor()
    await answerCurrentQuestion('Submit & Next')
    await main().getByText('Question 2 of 3').waitFor()
    await main().getByText(/Scored \d+\/100 by the built-in heuristic/).waitFor()
    await shot('session-heuristic')
    await main().getByRole('button', { name: 'End Interview' }).click()
    await toast('Interview completed')
    await page.waitForURL((url) => new URL(url).pathname === '/interview/history')
    const detail = page.locator('[data-testid="history-detail"]')
    await detail.locator('[data-testid="assessment-source"]').getByText('Heuristic fallback').waitFor()
    await detail.getByText('0 AI · 1 heuristic · 0 unattributed').waitFor()

    // Both runs are listed; the hub counts them.
    await main().getByRole('button', { name: 'Timeline' }).click()
    assert.equal(await main().locator('[data-testid="history-timeline"] li').count(), 2)
    await shot('history-heuristic')
    await page.goto(`${stack.appUrl}/interview`)
    await main().getByText('Total Sessions').waitFor()
    await main().getByText('Showing 1-2 of 2 sessions').waitFor()
    await shot('hub')
  })
})
