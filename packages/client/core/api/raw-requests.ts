import { joinApiUrl, toSameOriginApiPath } from '~/core/config/url-rules'
import { readPersistedApiKey } from '~/core/auth/api-key-store'
import { fileNameFromContentDisposition } from './content-disposition'
import { offerDownload } from './download-link'

/** Where raw requests go: the configured API base and the current page. */
export interface RequestContext {
  apiBase: string
  requestUrl: string
}

export interface RawRequestOptions {
  method?: string
  body?: unknown
  headers?: Record<string, string>
}

function isSentAsIs(body: unknown): body is BodyInit {
  return (
    typeof body === 'string' ||
    body instanceof Blob ||
    body instanceof FormData ||
    body instanceof URLSearchParams ||
    body instanceof ArrayBuffer ||
    ArrayBuffer.isView(body) ||
    body instanceof ReadableStream
  )
}

function authorizedHeaders(own: Record<string, string> = {}): Headers {
  const headers = new Headers()
  const key = readPersistedApiKey()
  if (key) headers.set('Authorization', `Bearer ${key}`)
  for (const [name, value] of Object.entries(own)) headers.set(name, value)
  return headers
}

function prepareBody(options: RawRequestOptions): { body?: BodyInit; headers: Headers } {
  const headers = authorizedHeaders(options.headers)
  if (options.body === null || options.body === undefined) return { headers }
  if (isSentAsIs(options.body)) return { body: options.body, headers }
  if (!Object.keys(options.headers ?? {}).includes('Content-Type')) headers.set('Content-Type', 'application/json')
  return { body: JSON.stringify(options.body), headers }
}

/**
 * The URL of an API path. Same-origin URLs are made page-relative; every other
 * request goes straight to the API origin, which is what works in the desktop
 * window, whose own origin does not forward /api.
 */
export function rawRequestUrl(context: RequestContext, path: string): string {
  const url = joinApiUrl(context.apiBase, context.requestUrl, path)
  return new URL(url).origin === new URL(context.requestUrl).origin ? toSameOriginApiPath(url, context.requestUrl) : url
}

async function request(context: RequestContext, path: string, options: RawRequestOptions): Promise<Response> {
  const { body, headers } = prepareBody(options)
  return fetch(rawRequestUrl(context, path), {
    method: options.method ?? 'GET',
    credentials: 'include',
    headers,
    body,
  })
}

function statusFailure(response: Response): Error {
  return new Error(`Request failed with status ${response.status}`)
}

/** Fetches a file from the API and offers it as a download. */
export async function downloadFromApi(
  context: RequestContext,
  path: string,
  options: RawRequestOptions,
  fallbackName: string,
): Promise<void> {
  const response = await request(context, path, options)
  if (!response.ok) throw statusFailure(response)
  const name = fileNameFromContentDisposition(response.headers.get('Content-Disposition'), fallbackName)
  offerDownload(await response.blob(), name)
}

/** A file from the API (an image to show), with the stored key; throws on a non-2xx answer. */
export async function fetchBlobFromApi(context: RequestContext, path: string): Promise<Blob> {
  const response = await request(context, path, {})
  if (!response.ok) throw statusFailure(response)
  return response.blob()
}

/** A JSON request with the stored key; throws on a non-2xx answer. */
export async function apiFetch<T = unknown>(context: RequestContext, path: string, options: RawRequestOptions = {}): Promise<T> {
  const response = await request(context, path, options)
  if (!response.ok) throw statusFailure(response)
  const text = await response.text()
  return (text ? JSON.parse(text) : null) as T
}

export interface RawFetchOptions extends RequestInit {
  /** Read the body as text (the default) or leave it unread. */
  readBody?: 'text' | 'none'
}

/** A request to a URL the caller built; the answer comes back whole. */
export async function apiFetchRaw(url: string, options: RawFetchOptions = {}): Promise<{ response: Response; body?: string }> {
  const { readBody = 'text', headers, ...init } = options
  const merged = authorizedHeaders()
  new Headers(headers).forEach((value, name) => merged.set(name, value))
  const response = await fetch(url, { ...init, headers: merged, credentials: 'include' })
  return readBody === 'text' ? { response, body: await response.text() } : { response }
}

const HTTP_METHODS = ['GET', 'POST', 'PUT', 'DELETE', 'PATCH', 'HEAD'] as const
export type HttpMethod = (typeof HTTP_METHODS)[number]

export function normalizeHttpMethod(text: string): HttpMethod | undefined {
  const method = text.trim().toUpperCase()
  return (HTTP_METHODS as readonly string[]).includes(method) ? (method as HttpMethod) : undefined
}
