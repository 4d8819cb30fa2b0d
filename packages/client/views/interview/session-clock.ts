import { onScopeDispose, ref, type Ref } from 'vue'
import { MS_PER_SECOND, SECONDS_PER_MINUTE } from '~/core/state/constants'
import type { InterviewSession } from './interview-session-record'

export const CLOCK_TICK_MS = 1000

export function isFinished(session: InterviewSession | undefined): boolean {
  return session?.status === 'completed' || session?.status === 'cancelled'
}

/** Whole seconds from the start to the reference (now, or the end of a finished session), never below 0. */
export function elapsedSeconds(session: Pick<InterviewSession, 'startTime' | 'endTime'>, now: number, finished: boolean): number {
  const reference = finished && session.endTime !== undefined ? session.endTime : now
  return Math.max(0, Math.floor((reference - session.startTime) / MS_PER_SECOND))
}

export interface ClockDisplay {
  /** "MM:SS"; minutes are not capped. */
  text: string
  /** ISO 8601 duration: PT{minutes}M{seconds}S. */
  iso: string
  minutes: number
  seconds: number
}

export function clockDisplay(totalSeconds: number): ClockDisplay {
  const minutes = Math.floor(totalSeconds / SECONDS_PER_MINUTE)
  const seconds = totalSeconds % SECONDS_PER_MINUTE
  const pad = (value: number) => String(value).padStart(2, '0')
  return { text: `${pad(minutes)}:${pad(seconds)}`, iso: `PT${minutes}M${seconds}S`, minutes, seconds }
}

export interface SessionClock {
  /** Seconds shown on the clock. */
  elapsed: Ref<number>
  /** Stops any running clock, sets the time and ticks every second. */
  start: () => void
  stop: () => void
  /** Sets the time of a finished session from its start to its end. */
  freeze: () => void
}

/** The session view's elapsed-time clock; it stops by itself when its scope ends. */
export function useSessionClock(session: () => InterviewSession | undefined, now: () => number = Date.now): SessionClock {
  const elapsed = ref(0)
  let timer: ReturnType<typeof setInterval> | undefined

  function stop(): void {
    if (timer !== undefined) clearInterval(timer)
    timer = undefined
  }

  function freeze(): void {
    const current = session()
    if (current) elapsed.value = elapsedSeconds(current, now(), true)
  }

  function tick(): void {
    const current = session()
    if (!current) return stop()
    if (isFinished(current)) {
      freeze()
      return stop()
    }
    elapsed.value = elapsedSeconds(current, now(), false)
  }

  function start(): void {
    stop()
    const current = session()
    if (current && !isFinished(current)) elapsed.value = elapsedSeconds(current, now(), false)
    timer = setInterval(tick, CLOCK_TICK_MS)
  }

  onScopeDispose(stop)
  return { elapsed, start, stop, freeze }
}
