import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { effectScope } from 'vue'
import { createFeedbackChannel, type FeedbackSocket } from '~/views/interview/interview-feedback-channel'
import { normalizeInterviewSession, type InterviewSession } from '~/views/interview/interview-session-record'
import { clockDisplay, useSessionClock } from '~/views/interview/session-clock'
import { completionState, conversation, displayedQuestionNumber, isLastQuestion, progressPercent } from '~/views/interview/session-progress'

function sessionWith(fields: Record<string, unknown>): InterviewSession {
  const questions = Array.from({ length: 5 }, (_, index) => ({ id: `q${index + 1}`, question: `Question ${index + 1}?` }))
  return normalizeInterviewSession({ id: 's1', studioId: 'st', questions, ...fields }, () => 0)!
}

describe('session progress', () => {
  it.each([
    [0, 1, 20, false],
    [4, 5, 100, true],
    [9, 5, 100, false],
  ])('index %i reads question %i, %i%%, last %s', (index, shown, percent, last) => {
    const session = sessionWith({ currentQuestionIndex: index })
    expect(displayedQuestionNumber(session)).toBe(shown)
    expect(progressPercent(session)).toBe(percent)
    expect(isLastQuestion(session)).toBe(last)
  })

  it('shows the last answer to each known question', () => {
    const session = sessionWith({
      responses: [
        { questionId: 'q1', transcript: 'first' },
        { questionId: 'q1', transcript: 'second' },
        { questionId: 'zz', transcript: 'stray' },
      ],
    })
    const entries = conversation(session)
    expect(entries[0]).toEqual({ questionId: 'q1', question: 'Question 1?', answer: 'second' })
    expect(entries.filter((entry) => entry.answer)).toHaveLength(1)
  })

  it('derives the completion state', () => {
    const base = { sessionId: 's1', loadError: '', session: sessionWith({}), loading: false, submitting: false, completing: false }
    expect(completionState({ ...base, sessionId: '' })).toBe('idle')
    expect(completionState({ ...base, loadError: 'x' })).toBe('error')
    expect(completionState({ ...base, session: undefined, loading: true })).toBe('loading')
    expect(completionState({ ...base, session: undefined })).toBe('error')
    expect(completionState({ ...base, submitting: true })).toBe('submitting')
    expect(completionState({ ...base, session: sessionWith({ status: 'completed' }), completing: true })).toBe('completed')
  })
})

describe('session clock', () => {
  beforeEach(() => vi.useFakeTimers())
  afterEach(() => vi.useRealTimers())

  it('formats minutes and seconds without capping minutes', () => {
    expect(clockDisplay(3725)).toEqual({ text: '62:05', iso: 'PT62M5S', minutes: 62, seconds: 5 })
  })

  it('ticks every second and freezes at the end when the session finishes', () => {
    let current: InterviewSession | undefined = sessionWith({ startTime: 0 })
    let now = 61_500
    const scope = effectScope()
    const clock = scope.run(() => useSessionClock(() => current, () => now))!
    clock.start()
    expect(clock.elapsed.value).toBe(61)
    now += 1000
    vi.advanceTimersByTime(1000)
    expect(clock.elapsed.value).toBe(62)
    current = sessionWith({ startTime: 0, endTime: 90_000, status: 'completed' })
    vi.advanceTimersByTime(1000)
    expect(clock.elapsed.value).toBe(90)
    now += 60_000
    vi.advanceTimersByTime(5000)
    expect(clock.elapsed.value).toBe(90)
    scope.stop()
  })
})

class FakeSocket implements FeedbackSocket {
  readyState = 0
  sent: string[] = []
  private listeners = new Map<string, ((event: Event | MessageEvent) => void)[]>()
  addEventListener(type: string, listener: (event: Event | MessageEvent) => void): void {
    this.listeners.set(type, [...(this.listeners.get(type) ?? []), listener])
  }
  send(data: string): void {
    this.sent.push(data)
  }
  close(): void {
    this.readyState = 3
  }
  emit(type: string, data?: string): void {
    if (type === 'open') this.readyState = 1
    for (const listener of this.listeners.get(type) ?? []) listener({ data } as MessageEvent)
  }
}

describe('feedback channel', () => {
  beforeEach(() => vi.useFakeTimers())
  afterEach(() => vi.useRealTimers())

  it('gives up when the socket does not open within 1500 ms', async () => {
    const socket = new FakeSocket()
    const channel = createFeedbackChannel(async () => socket)
    const result = channel.submit('s1', 'An answer long enough')
    await vi.advanceTimersByTimeAsync(1499)
    expect(socket.sent).toEqual([])
    await vi.advanceTimersByTimeAsync(1)
    expect(await result).toBeUndefined()
    expect(socket.sent).toEqual([])
  })

  it('resolves with the feedback frame of its own session', async () => {
    const socket = new FakeSocket()
    const channel = createFeedbackChannel(async () => socket)
    const result = channel.submit('s1', 'An answer long enough')
    await vi.advanceTimersByTimeAsync(10)
    socket.emit('open')
    await vi.advanceTimersByTimeAsync(0)
    expect(JSON.parse(socket.sent[0]!)).toEqual({ type: 'submit_response', sessionId: 's1', content: 'An answer long enough' })
    socket.emit('message', JSON.stringify({ type: 'response_feedback', sessionId: 's1', questionIndex: 2, isComplete: true }))
    await vi.advanceTimersByTimeAsync(50)
    expect(await result).toMatchObject({ sessionId: 's1', questionIndex: 2, isComplete: true, feedback: null, error: null, responseIndex: 0 })
  })

  it('ignores feedback for another session and gives up after 20000 ms', async () => {
    const socket = new FakeSocket()
    const channel = createFeedbackChannel(async () => socket)
    channel.connect()
    await vi.advanceTimersByTimeAsync(0)
    socket.emit('open')
    let settled = false
    const result = channel.submit('s1', 'An answer long enough').then((frame) => {
      settled = true
      return frame
    })
    await vi.advanceTimersByTimeAsync(0)
    socket.emit('message', JSON.stringify({ type: 'response_feedback', sessionId: 'other' }))
    socket.emit('message', 'not json')
    await vi.advanceTimersByTimeAsync(19_900)
    expect(settled).toBe(false)
    await vi.advanceTimersByTimeAsync(200)
    expect(await result).toBeUndefined()
  })
})
