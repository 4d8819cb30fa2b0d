import { parseStrictJson } from '~/core/records/strict-json'
import { isRecord } from '~/core/records/normalizers'

/** One message to stream, with the caller's callbacks. */
export interface StreamingRequest {
  /** The user's message, already trimmed. */
  content: string
  sessionId: string
  /** Each non-empty chunk, in arrival order. */
  onChunk: (chunk: string) => void
  /** Each non-empty conversation id the server announces. */
  onSessionId: (sessionId: string) => void
}

export interface StreamingResult {
  /** Every chunk, concatenated exactly. */
  fullText: string
  sessionId: string
}

export const CHAT_WS_CONNECTION_FAILED = 'chat_ws_connection_failed'
export const CHAT_WS_CLOSED_EARLY = 'chat_ws_closed_early'
export const AI_STREAMING_ERROR = 'AI streaming error'

/** What one server frame asks of the exchange. */
export type ChatFrame =
  | { kind: 'ignored' }
  | { kind: 'chunk'; sessionId?: string; chunk?: string }
  | { kind: 'end'; sessionId?: string }
  | { kind: 'error'; sessionId?: string; message: string }

/**
 * Reads one frame: only a text holding exactly one JSON object with a known
 * `type` counts; anything else is ignored. A chunk frame whose `chunk` is not a
 * non-empty text still carries its session id, but no chunk.
 */
export function readChatFrame(data: unknown): ChatFrame {
  if (typeof data !== 'string' || !data.trim()) return { kind: 'ignored' }
  const value = parseStrictJson(data)
  if (!isRecord(value)) return { kind: 'ignored' }
  const sessionId = typeof value.sessionId === 'string' && value.sessionId ? value.sessionId : undefined
  switch (value.type) {
    case 'stream_chunk':
      return { kind: 'chunk', sessionId, chunk: typeof value.chunk === 'string' && value.chunk ? value.chunk : undefined }
    case 'stream_end':
      return { kind: 'end', sessionId }
    case 'error':
      return {
        kind: 'error',
        sessionId,
        message: typeof value.message === 'string' && value.message.trim() ? value.message : AI_STREAMING_ERROR,
      }
    default:
      return { kind: 'ignored' }
  }
}

/** The part of a browser WebSocket the channel uses. */
export interface ChatSocket {
  onopen: ((event: unknown) => void) | null
  onmessage: ((event: { data: unknown }) => void) | null
  onerror: ((event: unknown) => void) | null
  onclose: ((event: unknown) => void) | null
  send(data: string): void
  close(): void
}

export interface ChatStreamOptions {
  /** The socket address for one exchange (a fresh single-use ticket each time); undefined when none could be had. */
  socketUrl: () => Promise<string | undefined>
  openSocket?: (url: string) => ChatSocket
}

export type SendStreamingMessage = (request: StreamingRequest) => Promise<StreamingResult>

/**
 * The chat stream channel: each message opens its own socket, sends one request
 * frame and settles on the end frame, an error frame, a socket error or an early
 * close, whichever comes first. No reconnection, retry or time-out here.
 */
export function createChatStream(options: ChatStreamOptions): SendStreamingMessage {
  const open = options.openSocket ?? ((url: string) => new WebSocket(url) as unknown as ChatSocket)
  return async (request) => {
    const url = await options.socketUrl()
    if (!url) throw new Error(CHAT_WS_CONNECTION_FAILED)
    return new Promise<StreamingResult>((resolve, reject) => {
      let socket: ChatSocket
      try {
        socket = open(url)
      } catch {
        reject(new Error(CHAT_WS_CONNECTION_FAILED))
        return
      }
      const accumulator = { fullText: '', activeSessionId: request.sessionId, settled: false }
      const settle = (outcome: () => void) => {
        if (accumulator.settled) return
        accumulator.settled = true
        socket.close()
        outcome()
      }
      socket.onopen = () => socket.send(JSON.stringify({ content: request.content, sessionId: request.sessionId }))
      socket.onmessage = (event) => {
        const frame = readChatFrame(event.data)
        if (frame.kind === 'ignored' || accumulator.settled) return
        if (frame.sessionId) {
          accumulator.activeSessionId = frame.sessionId
          request.onSessionId(frame.sessionId)
        }
        if (frame.kind === 'chunk') {
          if (!frame.chunk) return
          accumulator.fullText += frame.chunk
          request.onChunk(frame.chunk)
        } else if (frame.kind === 'end') {
          settle(() => resolve({ fullText: accumulator.fullText, sessionId: accumulator.activeSessionId }))
        } else {
          settle(() => reject(new Error(frame.message)))
        }
      }
      socket.onerror = () => settle(() => reject(new Error(CHAT_WS_CONNECTION_FAILED)))
      socket.onclose = () => settle(() => reject(new Error(CHAT_WS_CLOSED_EARLY)))
    })
  }
}
