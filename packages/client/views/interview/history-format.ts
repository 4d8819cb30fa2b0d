import { SECONDS_PER_MINUTE } from '~/core/state/constants'
import type { InterviewSession } from './interview-session-record'

const MINUTES_PER_HOUR = 60
const DURATION_PART = /(\d+)\s*([hms])/gi

/**
 * A session's duration in whole minutes: a number as it is; a text as the sum of its
 * digit-and-unit parts (1h 30m, 45 M, 90s), rounded. Nothing for a text without such
 * parts or that sums to 0.
 */
export function durationMinutes(duration: unknown): number | undefined {
  if (typeof duration === 'number') return Number.isFinite(duration) ? duration : undefined
  if (typeof duration !== 'string') return undefined
  let minutes = 0
  for (const [, digits, unit] of duration.matchAll(DURATION_PART)) {
    const value = Number(digits)
    const lower = unit!.toLowerCase()
    minutes += lower === 'h' ? value * MINUTES_PER_HOUR : lower === 'm' ? value : value / SECONDS_PER_MINUTE
  }
  const rounded = Math.round(minutes)
  return rounded > 0 ? rounded : undefined
}

/** The session's own duration, or 0 when it has none. */
export function sessionDurationMinutes(session: Pick<InterviewSession, 'duration'>): number | undefined {
  return durationMinutes(session.duration ?? 0)
}

/** Studios to filter by: distinct non-empty studio names in first-seen order. */
export function studioNames(sessions: readonly InterviewSession[]): string[] {
  return [...new Set(sessions.flatMap((session) => (session.studioName?.trim() ? [session.studioName] : [])))]
}

export function filterByStudio(sessions: readonly InterviewSession[], studio: string): InterviewSession[] {
  return studio ? sessions.filter((session) => session.studioName === studio) : [...sessions]
}
