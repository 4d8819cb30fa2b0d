import { beforeAll, beforeEach, describe, expect, it } from 'vitest'
import { DEFAULT_BRAND } from '~/core/records/brand'
import { clearSharedState } from '~/core/state/shared-state'
import { clearToasts } from '~/core/state/toasts'
import { createAiAssistant } from '~/views/ai/ai-assistant'
import type { SendStreamingMessage } from '~/views/ai/chat-stream'
import { installFakeApi, useEnglish, type FakeApi, type FakeRoutes } from '../helpers/fake-api'
import { toastMessages } from '../helpers/mount-view'

const route = { path: '/ai/chat', params: {}, query: {}, name: 'ai-chat' }

/** A stream that plays chunks and then ends, or fails. */
function scriptedStream(chunks: string[], outcome: 'end' | 'fail' = 'end', announced?: string): SendStreamingMessage {
  return async (request) => {
    if (announced) request.onSessionId(announced)
    for (const chunk of chunks) request.onChunk(chunk)
    if (outcome === 'fail') throw new Error('chat_ws_closed_early')
    return { fullText: chunks.join(''), sessionId: announced ?? request.sessionId }
  }
}

let api: FakeApi
function assistantWith(stream: SendStreamingMessage, routes: FakeRoutes = {}) {
  api = installFakeApi(routes)
  return createAiAssistant({ route: () => route, brand: () => DEFAULT_BRAND, stream })
}

beforeAll(useEnglish)
beforeEach(() => {
  clearSharedState()
  clearToasts()
})

describe('AI assistant', () => {
  it('starts with the greeting and answers from the stream alone when it delivers', async () => {
    const assistant = assistantWith(scriptedStream(['Focus on ', 'your portfolio. '], 'end', 'server-session'))
    expect(assistant.messages.value.map((m) => m.content)).toEqual(['Hi, I’m Kor. What are we moving forward on today—resume, interviews, or job search?'])
    const reply = await assistant.sendMessage('What next?')
    expect(reply).toEqual({ content: 'Focus on your portfolio.', sessionId: 'server-session' })
    expect(assistant.messages.value.slice(1).map((m) => [m.role, m.content])).toEqual([
      ['user', 'What next?'],
      ['assistant', 'Focus on your portfolio.'],
    ])
    expect(assistant.sessionId.value).toBe('server-session')
    expect(assistant.streaming.value).toBe(false)
    expect(assistant.streamingContent.value).toBe('')
    expect(api.sent).toEqual([])
  })

  it.each([
    ['a whitespace-only stream', scriptedStream(['  ', '\n'])],
    ['a failed stream', scriptedStream(['half a'], 'fail')],
  ])('falls back to one HTTP call with the chat context after %s', async (_name, stream) => {
    const assistant = assistantWith(stream, {
      'POST /api/ai/chat': { body: { message: ' From HTTP ', id: 'm-7', sessionId: 's-http', provider: 'local', model: 'llama3.2', extra: 1 } },
    })
    const before = assistant.sessionId.value
    await assistant.sendMessage('Hello', 'chat-page')
    expect(api.sent).toEqual(['POST /api/ai/chat'])
    expect(api.bodies[0]).toMatchObject({ message: 'Hello', sessionId: before, context: { source: 'chat-page', domain: 'general' } })
    const last = assistant.messages.value.at(-1)
    expect(last).toMatchObject({ id: 'm-7', role: 'assistant', content: 'From HTTP', sessionId: 's-http', provider: 'local', model: 'llama3.2' })
    expect(assistant.sessionId.value).toBe('s-http')
  })

  it('says so once when both the stream and HTTP fail, keeping the user message', async () => {
    const assistant = assistantWith(scriptedStream([], 'fail'), { 'POST /api/ai/chat': { status: 503, body: { message: 'down' } } })
    expect(await assistant.sendMessage('Hello')).toBeUndefined()
    expect(assistant.messages.value.slice(1).map((m) => m.content)).toEqual(['Hello', 'I hit an error processing that request. Please try again.'])
    expect(toastMessages()).toEqual(['error: Chat request failed. Please try again.'])
  })

  it('starts the job application a reply proposes, trimmed and without empty ids', async () => {
    const marker = '{"action":"job_apply","jobUrl":"  https://jobs.example/1  ","resumeId":"resume-1","coverLetterId":""}'
    const assistant = assistantWith(scriptedStream([`Applying now. ${marker}`]), {
      'POST /api/ai/automation-action': { body: { runId: 'run_42' } },
    })
    await assistant.sendMessage('Apply for me')
    expect(api.bodies[0]).toEqual({ action: 'job_apply', jobUrl: 'https://jobs.example/1', resumeId: 'resume-1' })
    expect(toastMessages()).toEqual(['success: Job apply automation started (run run_42).'])
    expect(assistant.messages.value.at(-1)?.content).toBe('Job apply automation started (run run_42). View automation runs: /automation/runs')
  })

  it.each([
    ['a marker without a resume', '{"action":"job_apply","jobUrl":"https://jobs.example/1"}', []],
    ['a nested object', '{"action":"job_apply","jobUrl":"https://x","resumeId":"r","meta":{"a":1}}', []],
    ['a refused start', '{"action":"job_apply","jobUrl":"https://x","resumeId":"r"}', ['error: Could not start job apply automation from chat.']],
  ])('starts nothing for %s', async (_name, marker, toasts) => {
    const assistant = assistantWith(scriptedStream([marker]), { 'POST /api/ai/automation-action': { body: { status: 'pending' } } })
    await assistant.sendMessage('Apply')
    expect(toastMessages()).toEqual(toasts)
    expect(assistant.messages.value.at(-1)?.content).toBe(marker)
  })

  it('clears to the greeting with a new session that the next message uses', async () => {
    let sentSession = ''
    const assistant = assistantWith(async (request) => {
      sentSession = request.sessionId
      return { fullText: 'ok', sessionId: request.sessionId }
    })
    await assistant.sendMessage('one')
    const first = sentSession
    assistant.clearMessages()
    expect(assistant.messages.value).toHaveLength(1)
    await assistant.sendMessage('two')
    expect(sentSession).not.toBe(first)
    expect(sentSession).toBe(assistant.sessionId.value)
  })
})
