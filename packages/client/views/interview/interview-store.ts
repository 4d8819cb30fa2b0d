import type { Ref } from 'vue'
import type { ApiResult } from '~/core/api/api-result'
import { useApiClient } from '~/core/api/client-instance'
import { requireAnswer, requireValue, throwIfError } from '~/core/api/outcomes'
import { encodeSegment } from '~/core/config/api-routes'
import { translate } from '~/core/i18n/translate'
import { STATE_KEYS } from '~/core/state/state-keys'
import { useSharedState } from '~/core/state/shared-state'
import { withLoading } from '~/core/state/with-loading'
import {
  JOB_TARGET_STUDIO,
  normalizeInterviewSession,
  normalizeInterviewSessions,
  normalizeInterviewStats,
  type InterviewSession,
  type InterviewStats,
} from './interview-session-record'

const ERRORS = 'apiErrors.interview'

export interface ResponseSubmission {
  questionIndex: number
  response: string
}

function checked(answer: ApiResult<unknown>, failureKey: string): unknown {
  const message = translate(`${ERRORS}.${failureKey}`)
  throwIfError(answer.error, message)
  return requireAnswer(answer.data, message)
}

function session(answer: unknown): InterviewSession {
  return requireValue(normalizeInterviewSession(answer), translate(`${ERRORS}.invalidPayload`))
}

function sessionsState(): Ref<InterviewSession[]> {
  return useSharedState<InterviewSession[]>(STATE_KEYS.INTERVIEW_SESSIONS, () => [])
}

function currentState(): Ref<InterviewSession | undefined> {
  return useSharedState<InterviewSession | undefined>(STATE_KEYS.INTERVIEW_CURRENT_SESSION, () => undefined)
}

function statsState(): Ref<InterviewStats | undefined> {
  return useSharedState<InterviewStats | undefined>(STATE_KEYS.INTERVIEW_STATS, () => undefined)
}

function underLoading<T>(operation: () => Promise<T>): Promise<T> {
  return withLoading(STATE_KEYS.INTERVIEW_LOADING, operation)
}

function sessionNode(id: string) {
  return useApiClient().interview.sessions({ id: encodeSegment(id) })
}

function keepCurrent(next: InterviewSession): InterviewSession {
  currentState().value = next
  return next
}

export function fetchSessions(): Promise<InterviewSession[]> {
  return underLoading(async () => {
    const answer = checked(await useApiClient().interview.sessions.get(), 'fetchSessionsFailed')
    sessionsState().value = normalizeInterviewSessions(answer)
    return sessionsState().value
  })
}

export function fetchStats(): Promise<InterviewStats | undefined> {
  return underLoading(async () => {
    statsState().value = normalizeInterviewStats(checked(await useApiClient().interview.stats.get(), 'fetchStatsFailed'))
    return statsState().value
  })
}

export function startSession(studioId: string, config: Record<string, unknown>): Promise<InterviewSession> {
  return underLoading(async () => {
    const body = { studioId: studioId.trim() || JOB_TARGET_STUDIO, config }
    const started = keepCurrent(session(checked(await useApiClient().interview.sessions.post(body), 'startFailed')))
    await fetchSessions()
    return started
  })
}

export function getSession(id: string): Promise<InterviewSession> {
  return underLoading(async () => keepCurrent(session(checked(await sessionNode(id).get(), 'fetchSessionFailed'))))
}

export function submitResponse(id: string, body: ResponseSubmission): Promise<InterviewSession> {
  return underLoading(async () => keepCurrent(session(checked(await sessionNode(id).response.post(body), 'submitResponseFailed'))))
}

export function completeSession(id: string): Promise<InterviewSession> {
  return underLoading(async () => {
    const completed = keepCurrent(session(checked(await sessionNode(id).complete.post(), 'completeFailed')))
    await Promise.all([fetchSessions(), fetchStats()])
    return completed
  })
}

export function useInterviewStore() {
  return {
    sessions: sessionsState(),
    current: currentState(),
    stats: statsState(),
    loading: useSharedState(STATE_KEYS.INTERVIEW_LOADING, () => false),
    startSession,
    fetchSessions,
    getSession,
    submitResponse,
    completeSession,
    fetchStats,
  }
}
