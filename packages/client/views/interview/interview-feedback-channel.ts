import { ref, type Ref } from 'vue'
import { authenticatedSocketUrl } from '~/core/api/socket-url'
import { useApiClient } from '~/core/api/client-instance'
import { INTERVIEW_FEEDBACK_WAIT_MS, INTERVIEW_SOCKET_OPEN_WAIT_MS } from '~/core/state/constants'
import { asNumber, isRecord } from '~/core/records/normalizers'

export const FEEDBACK_POLL_MS = 50

export interface FeedbackFrame {
  type: 'response_feedback'
  sessionId: string
  feedback: unknown
  error: string | null
  questionIndex: number
  isComplete: boolean
  responseIndex: number
}

/** The part of a WebSocket the channel uses, so tests can stand in for one. */
export interface FeedbackSocket {
  readonly readyState: number
  send(data: string): void
  close(): void
  addEventListener(type: 'open' | 'close' | 'error' | 'message', listener: (event: Event | MessageEvent) => void): void
}

const CONNECTING = 0
const OPEN = 1

/** A feedback frame, or nothing for anything else the socket may carry. */
export function parseFeedbackFrame(data: unknown): FeedbackFrame | undefined {
  if (typeof data !== 'string') return undefined
  let frame: unknown
  try {
    frame = JSON.parse(data)
  } catch {
    return undefined
  }
  if (!isRecord(frame) || frame.type !== 'response_feedback' || typeof frame.sessionId !== 'string') return undefined
  return {
    type: 'response_feedback',
    sessionId: frame.sessionId,
    feedback: frame.feedback === undefined ? null : frame.feedback,
    error: typeof frame.error === 'string' ? frame.error : null,
    questionIndex: asNumber(frame.questionIndex) ?? 0,
    isComplete: frame.isComplete === true,
    responseIndex: asNumber(frame.responseIndex) ?? 0,
  }
}

export interface FeedbackChannel {
  /** Whether the socket is open. */
  connected: Ref<boolean>
  /** Opens a socket unless one is open or still connecting. */
  connect: () => void
  /** True once open: at once, on the open event, or after the open wait with the state by then. */
  waitForOpen: () => Promise<boolean>
  /** Sends an answer and waits for its feedback frame; nothing when the channel gave none in time. */
  submit: (sessionId: string, content: string) => Promise<FeedbackFrame | undefined>
  /** Closes and forgets the socket. */
  disconnect: () => void
}

async function openAuthenticated(): Promise<FeedbackSocket | undefined> {
  const target = await authenticatedSocketUrl(useApiClient(), 'interview')
  return target.ok ? new WebSocket(target.url) : undefined
}

/** The interview feedback channel on /api/ws/interview; no reconnection loop: an answer connects again. */
export function createFeedbackChannel(openSocket: () => Promise<FeedbackSocket | undefined> = openAuthenticated): FeedbackChannel {
  const connected = ref(false)
  let socket: FeedbackSocket | undefined
  let opening: Promise<FeedbackSocket | undefined> | undefined
  let lastFeedback: FeedbackFrame | undefined
  const openWaiters = new Set<() => void>()

  function attach(next: FeedbackSocket): void {
    next.addEventListener('open', () => {
      if (socket !== next) return
      connected.value = true
      for (const wake of openWaiters) wake()
    })
    const lost = () => {
      if (socket === next) connected.value = false
    }
    next.addEventListener('close', lost)
    next.addEventListener('error', lost)
    next.addEventListener('message', (event) => {
      const frame = parseFeedbackFrame((event as MessageEvent).data)
      if (frame && socket === next) lastFeedback = frame
    })
  }

  function connect(): void {
    if (socket && (socket.readyState === OPEN || socket.readyState === CONNECTING)) return
    if (opening) return
    opening = openSocket()
      .catch(() => undefined)
      .then((next) => {
        opening = undefined
        if (next) {
          socket = next
          attach(next)
        }
        return next
      })
  }

  function waitForOpen(): Promise<boolean> {
    connect()
    if (socket?.readyState === OPEN) return Promise.resolve(true)
    return new Promise((resolve) => {
      const done = (open: boolean) => {
        clearTimeout(timer)
        openWaiters.delete(wake)
        resolve(open)
      }
      const wake = () => done(true)
      const timer = setTimeout(() => done(socket?.readyState === OPEN), INTERVIEW_SOCKET_OPEN_WAIT_MS)
      openWaiters.add(wake)
    })
  }

  async function submit(sessionId: string, content: string): Promise<FeedbackFrame | undefined> {
    if (!(await waitForOpen()) || !socket) return undefined
    lastFeedback = undefined
    try {
      if (socket.readyState !== OPEN) return undefined
      socket.send(JSON.stringify({ type: 'submit_response', sessionId, content }))
    } catch {
      return undefined
    }
    return new Promise((resolve) => {
      const started = Date.now()
      const poll = setInterval(() => {
        const frame = lastFeedback?.sessionId === sessionId ? lastFeedback : undefined
        if (frame || Date.now() - started >= INTERVIEW_FEEDBACK_WAIT_MS) {
          clearInterval(poll)
          resolve(frame)
        }
      }, FEEDBACK_POLL_MS)
    })
  }

  function disconnect(): void {
    if (socket?.readyState === OPEN) socket.close()
    socket = undefined
    connected.value = false
  }

  return { connected, connect, waitForOpen, submit, disconnect }
}
