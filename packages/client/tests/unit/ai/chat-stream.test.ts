import { describe, expect, it } from 'vitest'
import { createChatStream, readChatFrame, type ChatSocket, type StreamingRequest } from '~/views/ai/chat-stream'

/** A socket the test drives: it records what the client sends and whether it closed it. */
class ScriptedSocket implements ChatSocket {
  onopen: ChatSocket['onopen'] = null
  onmessage: ChatSocket['onmessage'] = null
  onerror: ChatSocket['onerror'] = null
  onclose: ChatSocket['onclose'] = null
  sent: string[] = []
  closedByClient = false
  send(data: string) {
    this.sent.push(data)
  }
  close() {
    this.closedByClient = true
  }
  frame(data: unknown) {
    this.onmessage?.({ data: typeof data === 'string' || data instanceof ArrayBuffer ? data : JSON.stringify(data) })
  }
}

function exchange(sessionId = 'session-0') {
  const socket = new ScriptedSocket()
  const chunks: string[] = []
  const sessions: string[] = []
  const request: StreamingRequest = {
    content: 'Hello',
    sessionId,
    onChunk: (chunk) => chunks.push(chunk),
    onSessionId: (id) => sessions.push(id),
  }
  const send = createChatStream({ socketUrl: async () => 'ws://127.0.0.1:3000/api/ws/chat?ticket=t', openSocket: () => socket })
  const result = send(request)
  return { socket, chunks, sessions, result, opened: new Promise((resolve) => setTimeout(resolve)) }
}

describe('chat stream frames', () => {
  it.each([
    ['not text', new ArrayBuffer(2), { kind: 'ignored' }],
    ['blank', '   ', { kind: 'ignored' }],
    ['trailing characters', '{"type":"stream_end"} x', { kind: 'ignored' }],
    ['null', 'null', { kind: 'ignored' }],
    ['a list', '[1]', { kind: 'ignored' }],
    ['unknown type', '{"type":"typing"}', { kind: 'ignored' }],
    ['no type', '{"chunk":"a"}', { kind: 'ignored' }],
    ['empty chunk', '{"type":"stream_chunk","chunk":""}', { kind: 'chunk', sessionId: undefined, chunk: undefined }],
    ['chunk not text', '{"type":"stream_chunk","chunk":5}', { kind: 'chunk', sessionId: undefined, chunk: undefined }],
    ['blank error message', '{"type":"error","message":"   "}', { kind: 'error', sessionId: undefined, message: 'AI streaming error' }],
    ['end with spaces around', ' {"type":"stream_end","sessionId":"s2"}\n', { kind: 'end', sessionId: 's2' }],
  ])('%s', (_name, data, expected) => {
    expect(readChatFrame(data)).toEqual(expected)
  })
})

describe('chat stream exchange', () => {
  it('sends one request frame, passes chunks in order and ends with the announced session', async () => {
    const { socket, chunks, sessions, result, opened } = exchange()
    await opened
    socket.onopen?.({})
    expect(socket.sent.map((text) => JSON.parse(text))).toEqual([{ content: 'Hello', sessionId: 'session-0' }])
    socket.frame({ type: 'stream_chunk', chunk: 'Hel' })
    socket.frame({ type: 'stream_chunk', chunk: '' })
    socket.frame({ type: 'stream_chunk', chunk: 'lo ', sessionId: 'session-1' })
    socket.frame('{"type":"stream_end"} trailing')
    socket.frame({ type: 'stream_end', sessionId: 'session-2' })
    socket.frame({ type: 'error', message: 'too late' })
    socket.onclose?.({})
    await expect(result).resolves.toEqual({ fullText: 'Hello ', sessionId: 'session-2' })
    expect(chunks).toEqual(['Hel', 'lo '])
    expect(sessions).toEqual(['session-1', 'session-2'])
    expect(socket.closedByClient).toBe(true)
  })

  it('keeps the caller session when the server announces none, and an empty end is still a success', async () => {
    const { socket, result, opened } = exchange('mine')
    await opened
    socket.frame({ type: 'stream_end' })
    await expect(result).resolves.toEqual({ fullText: '', sessionId: 'mine' })
  })

  it.each([
    ['an error frame', (socket: ScriptedSocket) => socket.frame({ type: 'error', message: 'Provider down' }), 'Provider down'],
    ['a socket error', (socket: ScriptedSocket) => socket.onerror?.({}), 'chat_ws_connection_failed'],
    ['an early close', (socket: ScriptedSocket) => socket.onclose?.({}), 'chat_ws_closed_early'],
  ])('fails on %s, first outcome winning', async (_name, fail, message) => {
    const { socket, result, opened } = exchange()
    await opened
    socket.frame({ type: 'stream_chunk', chunk: 'partial' })
    fail(socket)
    socket.frame({ type: 'stream_end' })
    await expect(result).rejects.toThrow(message)
  })

  it('fails at once when no socket address could be had', async () => {
    const send = createChatStream({ socketUrl: async () => undefined, openSocket: () => new ScriptedSocket() })
    await expect(send({ content: 'x', sessionId: 's', onChunk: () => {}, onSessionId: () => {} })).rejects.toThrow('chat_ws_connection_failed')
  })
})
