import { apiFetchRaw, normalizeHttpMethod, type RequestContext } from '~/core/api/raw-requests'
import { joinApiUrl } from '~/core/config/url-rules'
import { parseStrictJson } from '~/core/records/strict-json'
import type { ApiEndpoint, OperationParameter } from './openapi-spec'

export type TesterState = 'idle' | 'loading' | 'success' | 'empty' | 'errorRetryable' | 'errorNonRetryable' | 'unauthorized'

export interface TesterResponse {
  statusCode: number
  statusText: string
  headers: Record<string, string>
  body: string
  durationMs: number
  url: string
  method: string
}

/** What a send ended in: a state, the message key of a failure, and the reply when one came. */
export interface TesterOutcome {
  state: TesterState
  /** Catalog key under apiDocs of the message shown for a failure. */
  messageKey?: 'tester.pathRequired' | 'tester.unableToExecute' | 'tester.noDetail'
  response?: TesterResponse
}

/** A query parameter's example as the text its field starts with. */
export function exampleText(parameter: OperationParameter): string {
  const { example } = parameter
  if (typeof example === 'string') return example
  if (typeof example === 'number' || typeof example === 'boolean') return String(example)
  return ''
}

/** The state an answer's status gives outside 2xx. */
export function failureState(status: number | undefined): TesterState {
  if (status === 401) return 'unauthorized'
  if (status === undefined || status === 429 || status >= 500) return 'errorRetryable'
  return 'errorNonRetryable'
}

export interface TesterInput {
  pathValues: Record<string, string>
  queryValues: Record<string, string>
  bodyText: string
}

type Prepared = { ok: true; target: string; body?: string } | { ok: false; outcome: TesterOutcome }

/** The path with its values filled in, the query and the body to send, or why nothing can be sent. */
export function prepareRequest(endpoint: ApiEndpoint, input: TesterInput): Prepared {
  let path = endpoint.path
  for (const name of endpoint.pathParameters) {
    const value = (input.pathValues[name] ?? '').trim()
    if (!value) return { ok: false, outcome: { state: 'errorNonRetryable', messageKey: 'tester.pathRequired' } }
    path = path.replace(new RegExp(`\\{\\s*${name.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}\\s*\\}`, 'gi'), encodeURIComponent(value))
  }
  const query = new URLSearchParams()
  for (const parameter of endpoint.queryParameters) {
    const value = (input.queryValues[parameter.name] ?? '').trim()
    if (value) query.append(parameter.name, value)
  }
  const target = query.size > 0 ? `${path}?${query}` : path
  const bodyText = input.bodyText.trim()
  if (!endpoint.requestBodyRequired && !bodyText) return { ok: true, target }
  const parsed = parseStrictJson(bodyText || '{}')
  if (parsed === undefined) return { ok: false, outcome: { state: 'errorNonRetryable', messageKey: 'tester.unableToExecute' } }
  return { ok: true, target, body: JSON.stringify(parsed) }
}

/** Sends the endpoint's request as the tester does and reads the whole reply as text. */
export async function sendTesterRequest(endpoint: ApiEndpoint, input: TesterInput, context: RequestContext): Promise<TesterOutcome> {
  const prepared = prepareRequest(endpoint, input)
  if (!prepared.ok) return prepared.outcome
  const method = normalizeHttpMethod(endpoint.method)
  if (!method) return { state: 'errorRetryable', messageKey: 'tester.unableToExecute' }
  const url = joinApiUrl(context.apiBase, context.requestUrl, prepared.target)
  const headers: Record<string, string> = { Accept: 'application/json' }
  if (prepared.body !== undefined) headers['Content-Type'] = 'application/json'
  const started = performance.now()
  let reply: Awaited<ReturnType<typeof apiFetchRaw>>
  try {
    reply = await apiFetchRaw(url, { method, headers, body: prepared.body })
  } catch {
    return { state: 'errorRetryable', messageKey: 'tester.unableToExecute' }
  }
  const { response } = reply
  const body = reply.body ?? ''
  const collected: Record<string, string> = {}
  response.headers.forEach((value, name) => (collected[name] = value))
  const result: TesterResponse = {
    statusCode: response.status,
    statusText: response.statusText,
    headers: collected,
    body,
    durationMs: Math.round(performance.now() - started),
    url,
    method,
  }
  if (response.status >= 200 && response.status <= 299) return { state: body.trim() ? 'success' : 'empty', response: result }
  return { state: failureState(response.status), messageKey: 'tester.noDetail', response: result }
}

/** The body as shown: JSON pretty-printed with two spaces when it parses, else as received. */
export function displayBody(body: string): string {
  const parsed = parseStrictJson(body)
  return parsed === undefined ? body : JSON.stringify(parsed, null, 2)
}
