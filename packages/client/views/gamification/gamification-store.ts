import type { Ref } from 'vue'
import { useApiClient } from '~/core/api/client-instance'
import { encodeSegment } from '~/core/config/api-routes'
import type { ApiResult } from '~/core/api/api-result'
import { requireDataEnvelope, throwIfError } from '~/core/api/outcomes'
import { translate } from '~/core/i18n/translate'
import { asBoolean, asNumber, isRecord } from '~/core/records/normalizers'
import { STATE_KEYS } from '~/core/state/state-keys'
import { useSharedState } from '~/core/state/shared-state'
import { withLoading } from '~/core/state/with-loading'
import { normalizeChallenges, type ChallengeRecord } from './challenges'
import { normalizeProgress, type ProgressRecord } from './progress-record'
import { PIPELINE_AWARDS, type PipelineAction } from './xp-rules'

const ERRORS = 'apiErrors.gamification'

function progressState(): Ref<ProgressRecord | undefined> {
  return useSharedState<ProgressRecord | undefined>(STATE_KEYS.GAMIFICATION_PROGRESS, () => undefined)
}

function challengesState(): Ref<ChallengeRecord[]> {
  return useSharedState<ChallengeRecord[]>(STATE_KEYS.GAMIFICATION_CHALLENGES, () => [])
}

/** Reasons granted in this client session; lost on reload by design. */
function awardedState(): Ref<string[]> {
  return useSharedState<string[]>(STATE_KEYS.PIPELINE_GAMIFICATION_AWARDED, () => [])
}

/** The `data` of the answer's envelope; an error answer or a body without one fails with the catalog text. */
function requireData(answer: ApiResult<unknown>, failureKey: string): unknown {
  const message = translate(`${ERRORS}.${failureKey}`)
  throwIfError(answer.error, message)
  return requireDataEnvelope(answer.data, message)
}

function underLoading<T>(operation: () => Promise<T>): Promise<T> {
  return withLoading(STATE_KEYS.GAMIFICATION_LOADING, operation)
}

export function fetchProgress(): Promise<ProgressRecord | undefined> {
  return underLoading(async () => {
    const data = requireData(await useApiClient().gamification.progress.get(), 'fetchProgressFailed')
    const progress = normalizeProgress(data)
    if (progress) progressState().value = progress
    return progressState().value
  })
}

export interface XpAward {
  /** False when the server granted nothing, for example a reason already granted today. */
  awarded: boolean
  /** The XP the server granted (0 when nothing). */
  amount: number
}

/** What the server says it granted; an answer that does not say counts as nothing granted. */
export function readXpAward(data: unknown): XpAward {
  const awarded = isRecord(data) && asBoolean(data.awarded) === true
  return { awarded, amount: awarded && isRecord(data) ? (asNumber(data.amount) ?? 0) : 0 }
}

export function awardXp(amount: number, reason: string): Promise<XpAward> {
  return underLoading(async () => {
    const award = readXpAward(requireData(await useApiClient().gamification['award-xp'].post({ amount, reason }), 'awardXPFailed'))
    await fetchProgress()
    return award
  })
}

export function fetchChallenges(): Promise<ChallengeRecord[]> {
  return underLoading(async () => {
    const data = requireData(await useApiClient().gamification.challenges.get(), 'fetchChallengesFailed')
    challengesState().value = normalizeChallenges(data)
    return challengesState().value
  })
}

export function completeChallenge(id: string): Promise<void> {
  return underLoading(async () => {
    requireData(await useApiClient().gamification.challenges({ id: encodeSegment(id) }).complete.post(), 'completeChallengeFailed')
    await fetchChallenges()
    await fetchProgress()
  })
}

export interface PipelineAwardOutcome {
  awarded: boolean
  reason?: string
  amount?: number
}

const pendingAwards = new Set<string>()

/**
 * Asks for a pipeline milestone's XP unless this session already got it (or is
 * asking right now). Never fails. Only what the server granted counts: a failed
 * award, or one the server declined (a reason it grants once a day), is not
 * remembered, and callers show XP only when `awarded` is true.
 */
export async function awardPipelineXp(action: PipelineAction): Promise<PipelineAwardOutcome> {
  const { amount, reason } = PIPELINE_AWARDS[action]
  const awarded = awardedState()
  if (awarded.value.includes(reason) || pendingAwards.has(reason)) return { awarded: false }
  pendingAwards.add(reason)
  try {
    const award = await awardXp(amount, reason)
    if (!award.awarded) return { awarded: false }
    awarded.value = [...awarded.value, reason]
    return { awarded: true, reason, amount: award.amount }
  } catch {
    return { awarded: false }
  } finally {
    pendingAwards.delete(reason)
  }
}

export function useGamificationStore() {
  return {
    progress: progressState(),
    challenges: challengesState(),
    loading: useSharedState(STATE_KEYS.GAMIFICATION_LOADING, () => false),
    fetchProgress,
    awardXp,
    fetchChallenges,
    completeChallenge,
    awardPipelineXp,
  }
}
