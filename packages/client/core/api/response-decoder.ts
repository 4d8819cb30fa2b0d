import { parseJsonWithDates, reviveDate } from './date-stamps'

const NUMERIC_TEXT = /^\s*-?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?\s*$/

/** Text bodies become numbers, booleans, dates or JSON when they read as such. */
export function decodeText(text: string): unknown {
  if (text === '') return ''
  if (NUMERIC_TEXT.test(text)) return Number(text)
  if (text === 'true') return true
  if (text === 'false') return false
  const date = reviveDate(text)
  if (date) return date
  const trimmed = text.trim()
  if ((trimmed.startsWith('{') && trimmed.endsWith('}')) || (trimmed.startsWith('[') && trimmed.endsWith(']'))) {
    try {
      return parseJsonWithDates(trimmed)
    } catch {
      return text
    }
  }
  return text
}

/** The body as decoded text pieces, in arrival order. */
async function* readTextPieces(body: ReadableStream<Uint8Array>): AsyncGenerator<string> {
  const reader = body.getReader()
  const decoder = new TextDecoder()
  for (;;) {
    const { value, done } = await reader.read()
    if (done) break
    const text = decoder.decode(value, { stream: true })
    if (text) yield text
  }
  const rest = decoder.decode()
  if (rest) yield rest
}

export type StreamEvent = Record<string, unknown>

/** Reads an event stream: events separated by blank lines, each line "name: value". */
export async function* readEventStream(body: ReadableStream<Uint8Array>): AsyncGenerator<StreamEvent> {
  let buffer = ''
  for await (const piece of readTextPieces(body)) {
    buffer += piece.replaceAll('\r\n', '\n')
    let boundary = buffer.indexOf('\n\n')
    while (boundary >= 0) {
      const event = parseEventBlock(buffer.slice(0, boundary))
      buffer = buffer.slice(boundary + 2)
      if (event) yield event
      boundary = buffer.indexOf('\n\n')
    }
  }
  const last = parseEventBlock(buffer)
  if (last) yield last
}

export function parseEventBlock(block: string): StreamEvent | undefined {
  const fields = new Map<string, string>()
  for (const line of block.split('\n')) {
    if (line === '' || line.startsWith(':')) continue
    const colon = line.indexOf(':')
    const name = colon < 0 ? line : line.slice(0, colon)
    const raw = colon < 0 ? '' : line.slice(colon + 1)
    const value = raw.startsWith(' ') ? raw.slice(1) : raw
    const previous = fields.get(name)
    fields.set(name, previous === undefined ? value : `${previous}\n${value}`)
  }
  if (fields.size === 0) return undefined
  return Object.fromEntries([...fields].map(([name, value]) => [name, decodeText(value)]))
}

async function* readTextChunks(body: ReadableStream<Uint8Array>): AsyncGenerator<unknown> {
  for await (const piece of readTextPieces(body)) yield decodeText(piece)
}

function mediaType(response: Response): string {
  return (response.headers.get('content-type') ?? '').split(';')[0]?.trim().toLowerCase() ?? ''
}

function isChunkedText(response: Response, type: string): boolean {
  return (
    type.startsWith('text/') &&
    (response.headers.get('transfer-encoding') ?? '').toLowerCase().includes('chunked') &&
    !response.headers.has('content-length')
  )
}

/** Decodes a response body by its media type. */
export async function decodeResponseBody(response: Response): Promise<unknown> {
  const type = mediaType(response)
  if (type === 'application/json') {
    const text = await response.text()
    if (text === '') return null
    try {
      return parseJsonWithDates(text)
    } catch {
      return text
    }
  }
  if (type === 'text/event-stream' && response.body) return readEventStream(response.body)
  if (type === 'application/octet-stream') return new Uint8Array(await response.arrayBuffer())
  if (type === 'multipart/form-data') return Object.fromEntries((await response.formData()).entries())
  if (isChunkedText(response, type) && response.body) return readTextChunks(response.body)
  return decodeText(await response.text())
}
