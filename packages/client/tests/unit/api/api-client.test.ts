// @vitest-environment node
import { describe, expect, it, vi } from 'vitest'
import { assertRouteGroups, createApiClient, type ApiClient, type ApiClientContext } from '~/core/api/api-client'
import { ApiError } from '~/core/api/api-result'

interface Sent {
  url: string
  init: RequestInit
}

function clientWith(respond: (url: string) => Response | Promise<Response>, key?: string) {
  const sent: Sent[] = []
  const onUnauthorized = vi.fn()
  const context: ApiClientContext = {
    origin: 'http://127.0.0.1:3000',
    apiKey: () => key,
    onUnauthorized,
    fetch: async (input, init) => {
      sent.push({ url: String(input), init: init ?? {} })
      return respond(String(input))
    },
  }
  return { api: createApiClient(context), sent, onUnauthorized }
}

const json = (body: unknown, status = 200) =>
  new Response(JSON.stringify(body), { status, headers: { 'content-type': 'application/json; charset=utf-8' } })

describe('request construction', () => {
  it('builds paths from the property chain and one-member records', async () => {
    const { api, sent } = clientWith(() => json({}))
    await api.auth.status.get()
    await api.automation.runs({ id: 'run 7' }).get()
    await api.settings['api-keys'].put({ a: 1 })
    expect(sent.map((entry) => `${entry.init.method} ${entry.url}`)).toEqual([
      'GET http://127.0.0.1:3000/api/auth/status',
      'GET http://127.0.0.1:3000/api/automation/runs/run 7',
      'PUT http://127.0.0.1:3000/api/settings/api-keys',
    ])
  })

  it('encodes the query: lists repeat, nulls drop, dates and records serialise', async () => {
    const { api, sent } = clientWith(() => json([]))
    await api.jobs.get({
      query: { tags: ['a', 'b'], page: null, since: new Date('2024-01-02T03:04:05Z'), filter: { a: 1 }, 'q w': 'x&y' },
    })
    expect(sent[0]!.url).toBe(
      'http://127.0.0.1:3000/api/jobs?tags=a&tags=b&since=2024-01-02T03%3A04%3A05.000Z&filter=%7B%22a%22%3A1%7D&q%20w=x%26y',
    )
  })

  it('sends the bearer key and cookies, and lets a call choose its content type', async () => {
    const { api, sent } = clientWith(() => json({}), 'korvane_key')
    await api.resumes.post({ title: 'CV' }, { headers: { 'Content-Type': 'application/vnd.test' } })
    const headers = new Headers(sent[0]!.init.headers)
    expect(headers.get('authorization')).toBe('Bearer korvane_key')
    expect(headers.get('content-type')).toBe('application/vnd.test')
    expect(sent[0]!.init.credentials).toBe('include')
    expect(sent[0]!.init.body).toBe('{"title":"CV"}')
  })

  it('sends a body holding a file as multipart form data', async () => {
    const { api, sent } = clientWith(() => json({}))
    const file = new File(['hello'], 'notes.txt', { type: 'text/plain' })
    await api.speech.transcribe.post({ audio: file, meta: { lang: 'en' }, tags: ['a', 'b'], rows: [{ x: 1 }], skip: null })
    const body = sent[0]!.init.body as FormData
    expect(body).toBeInstanceOf(FormData)
    expect((body.get('audio') as File).name).toBe('notes.txt')
    expect(body.get('meta')).toBe('{"lang":"en"}')
    expect(body.getAll('tags')).toEqual(['a', 'b'])
    expect(body.get('rows')).toBe('[{"x":1}]')
    expect(body.has('skip')).toBe(false)
    expect(new Headers(sent[0]!.init.headers).has('content-type')).toBe(false)
  })

  it('sends a scalar body as plain text and no header without a key', async () => {
    const { api, sent } = clientWith(() => json({}))
    await api.ai.chat.post('hello')
    const headers = new Headers(sent[0]!.init.headers)
    expect(headers.get('content-type')).toBe('text/plain')
    expect(headers.has('authorization')).toBe(false)
  })
})

describe('results', () => {
  it('revives date stamps in JSON answers only when the whole text is a stamp', async () => {
    const { api } = clientWith(() => json({ createdAt: '2024-05-01T10:00:00Z', note: 'on 2024-05-01T10:00:00Z we met' }))
    const result = await api.jobs.get<{ createdAt: Date; note: string }>()
    expect(result.data?.createdAt).toBeInstanceOf(Date)
    expect(result.data?.note).toBe('on 2024-05-01T10:00:00Z we met')
  })

  it('turns an error status into an API error carrying the decoded body', async () => {
    const { api } = clientWith(() => json({ message: 'No such job' }, 404))
    const result = await api.jobs({ id: 7 }).get()
    expect(result.data).toBeNull()
    expect(result.error).toBeInstanceOf(ApiError)
    expect(result.error?.status).toBe(404)
    expect(result.error?.value).toEqual({ message: 'No such job' })
  })

  it('reads a network failure as status 503 and never throws', async () => {
    const { api } = clientWith(() => Promise.reject(new TypeError('fetch failed')))
    const result = await api.health.get()
    expect(result.status).toBe(503)
    expect(result.error?.status).toBe(503)
    expect(result.error?.value).toBeInstanceOf(TypeError)
    expect(result.response).toBeUndefined()
  })

  it('clears the stored key on every 401 and still returns the error', async () => {
    const { api, onUnauthorized } = clientWith(() => json({ message: 'Invalid API key' }, 401))
    const result = await api.settings.get()
    expect(onUnauthorized).toHaveBeenCalledOnce()
    expect(result.error?.status).toBe(401)
  })

  it('decodes text bodies by the text rule', async () => {
    const bodies = ['42', 'true', '{"a":1}', 'plain', '']
    let index = 0
    const { api } = clientWith(() => new Response(bodies[index++], { headers: { 'content-type': 'text/plain' } }))
    const decoded = []
    for (let i = 0; i < bodies.length; i += 1) decoded.push((await api.health.get()).data)
    expect(decoded).toEqual([42, true, { a: 1 }, 'plain', ''])
  })

  it('reads an event stream as a sequence of events', async () => {
    const stream = 'event: token\ndata: hi\n\n: comment\ndata: 2\n\n'
    const { api } = clientWith(() => new Response(stream, { headers: { 'content-type': 'text/event-stream' } }))
    const result = await api.ai.chat.post({ message: 'x' })
    const events = []
    for await (const event of result.data as AsyncIterable<unknown>) events.push(event)
    expect(events).toEqual([{ event: 'token', data: 'hi' }, { data: 2 }])
  })
})

describe('route groups', () => {
  it('offers every route group and nothing else', () => {
    const { api } = clientWith(() => json({}))
    expect(() => assertRouteGroups(api)).not.toThrow()
    expect((api as unknown as Record<string, unknown>).nope).toBeUndefined()
  })

  it('refuses to start without a route group, naming it', () => {
    const missing = new Proxy({}, { has: (_target, key) => key !== 'stats' }) as ApiClient
    expect(() => assertRouteGroups(missing)).toThrow('"stats"')
  })
})
