import { isRecord } from '~/core/records/normalizers'

export type QueryRecord = Record<string, unknown>

function queryValueText(value: unknown): string {
  if (value instanceof Date) return value.toISOString()
  if (isRecord(value)) return JSON.stringify(value)
  return String(value)
}

/** "?a=1&b=2" from a record; null members are skipped and lists repeat their key. */
export function buildQueryString(query: QueryRecord | undefined): string {
  if (!query) return ''
  const pairs: string[] = []
  for (const [key, value] of Object.entries(query)) {
    if (value === null || value === undefined) continue
    const values = Array.isArray(value) ? value : [value]
    for (const item of values) pairs.push(`${encodeURIComponent(key)}=${encodeURIComponent(queryValueText(item))}`)
  }
  return pairs.length ? `?${pairs.join('&')}` : ''
}

function isFile(value: unknown): value is Blob {
  return typeof Blob !== 'undefined' && value instanceof Blob
}

function isFileList(value: unknown): value is FileList {
  return typeof FileList !== 'undefined' && value instanceof FileList
}

function holdsFile(value: unknown): boolean {
  return isFile(value) || isFileList(value) || (Array.isArray(value) && value.some(isFile))
}

function appendMember(form: FormData, key: string, value: unknown): void {
  if (value === null || value === undefined) return
  if (isFile(value)) return form.append(key, value)
  if (isFileList(value)) return Array.from(value).forEach((file) => form.append(key, file))
  if (Array.isArray(value)) {
    if (value.some((item) => isRecord(item) && !isFile(item))) return form.append(key, JSON.stringify(value))
    return value.forEach((item) => form.append(key, isFile(item) ? item : String(item)))
  }
  form.append(key, isRecord(value) ? JSON.stringify(value) : String(value))
}

export interface EncodedBody {
  body?: BodyInit
  contentType?: string
}

/** Multipart when a top-level member holds a file, JSON for records and lists, plain text otherwise. */
export function encodeBody(body: unknown): EncodedBody {
  if (body === null || body === undefined) return {}
  if (isRecord(body) && Object.values(body).some(holdsFile)) {
    const form = new FormData()
    for (const [key, value] of Object.entries(body)) appendMember(form, key, value)
    return { body: form }
  }
  if (isRecord(body) || Array.isArray(body)) return { body: JSON.stringify(body), contentType: 'application/json' }
  return { body: String(body), contentType: 'text/plain' }
}

/** Authorization first, then the call's own headers; names compare in lower case. */
export function buildHeaders(apiKey: string | undefined, contentType: string | undefined, own: Record<string, string> = {}): Headers {
  const headers = new Headers()
  if (apiKey) headers.set('authorization', `Bearer ${apiKey}`)
  if (contentType) headers.set('content-type', contentType)
  for (const [name, value] of Object.entries(own)) headers.set(name.toLowerCase(), value)
  return headers
}
