import { vi } from 'vitest'

/** A WebSocket double: records what the page sends and lets a test play server frames. */
export class FakeSocket {
  static all: FakeSocket[] = []
  readyState = 0
  sent: unknown[] = []
  closed = false
  private listeners: Record<string, ((event: { data?: unknown }) => void)[]> = {}

  constructor(readonly url: string) {
    FakeSocket.all.push(this)
  }
  addEventListener(type: string, listener: (event: { data?: unknown }) => void): void {
    ;(this.listeners[type] ??= []).push(listener)
  }
  send(text: string): void {
    this.sent.push(JSON.parse(text))
  }
  close(): void {
    this.closed = true
    this.readyState = 3
  }
  open(): void {
    this.readyState = 1
    this.listeners.open?.forEach((listener) => listener({}))
  }
  frame(data: unknown): void {
    this.listeners.message?.forEach((listener) => listener({ data: typeof data === 'string' ? data : JSON.stringify(data) }))
  }
}

export function installFakeSockets(): void {
  FakeSocket.all = []
  vi.stubGlobal('WebSocket', Object.assign(FakeSocket, { OPEN: 1, CONNECTING: 0, CLOSED: 3 }))
}

/** The `index`-th socket the code under test opens, opened, once it exists (a ticket is fetched first). */
export async function socketNumber(index: number): Promise<FakeSocket> {
  await vi.waitFor(() => {
    if (FakeSocket.all.length <= index) throw new Error('no socket yet')
  })
  const socket = FakeSocket.all[index]!
  socket.open()
  return socket
}

export function progress(runId: string, sequence: number, extra: Record<string, unknown> = {}) {
  return {
    protocolVersion: '1.0',
    runId,
    sequence,
    timestamp: `2030-01-01T00:00:0${sequence % 10}.000Z`,
    eventType: 'progress',
    action: 'step',
    status: 'running',
    ...extra,
  }
}

export function result(runId: string, sequence: number, success = true, steps: unknown[] = []) {
  return {
    protocolVersion: '1.0',
    runId,
    sequence,
    timestamp: '2030-01-01T00:01:00.000Z',
    eventType: 'result',
    result: { success, steps, ...(success ? {} : { error: 'Form not found' }) },
  }
}
