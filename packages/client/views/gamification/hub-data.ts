import type { ApiResult } from '~/core/api/api-result'
import { useApiClient } from '~/core/api/client-instance'
import { requiredData, unwrapData } from '~/core/api/outcomes'
import { asNumber, asText, isRecord, type UnknownRecord } from '~/core/records/normalizers'
import { normalizeProgress, type ProgressRecord } from './progress-record'

export interface WeeklyFigures {
  challengesCompleted: number
  xpEarned: number
  actionsCount: number
  topCategory: string
}

export interface MonthlyFigures {
  totalXP: number
  levelsGained: number
  achievementsUnlocked: number
  challengesCompleted: number
  actionsCount: number
  streakDays: number
}

export interface HubData {
  progress: ProgressRecord
  /** Achievements and challenges as the server sent them (records only). */
  achievements: UnknownRecord[]
  challenges: UnknownRecord[]
  weekly?: WeeklyFigures
  monthly?: MonthlyFigures
}

function numbers<K extends string>(value: unknown, keys: readonly K[]): Record<K, number> | undefined {
  if (!isRecord(value) || keys.some((key) => asNumber(value[key]) === undefined)) return undefined
  return Object.fromEntries(keys.map((key) => [key, value[key]])) as Record<K, number>
}

/** Weekly figures count only when all three numbers and the top category are there. */
export function readWeekly(value: unknown): WeeklyFigures | undefined {
  const figures = numbers(value, ['challengesCompleted', 'xpEarned', 'actionsCount'] as const)
  const topCategory = isRecord(value) ? asText(value.topCategory) : undefined
  return figures && topCategory ? { ...figures, topCategory } : undefined
}

export function readMonthly(value: unknown): MonthlyFigures | undefined {
  return numbers(value, ['totalXP', 'levelsGained', 'achievementsUnlocked', 'challengesCompleted', 'actionsCount', 'streakDays'] as const)
}

function optional(answer: ApiResult<unknown>): unknown {
  return answer.error ? undefined : unwrapData(answer.data)
}

function records(value: unknown): UnknownRecord[] {
  return Array.isArray(value) ? value.filter(isRecord) : []
}

/** Progress, achievements and challenges are required; weekly and monthly figures are optional. */
export async function loadHubData(fallback: string): Promise<HubData> {
  const api = useApiClient().gamification
  const [progress, achievements, challenges, weekly, monthly] = await Promise.all([
    api.progress.get(),
    api.achievements.get(),
    api.challenges.get(),
    api.weekly.get(),
    api.monthly.get(),
  ])
  const progressRecord = normalizeProgress(requiredData(progress, fallback))
  if (!progressRecord) throw new Error(fallback)
  const achievementList = requiredData(achievements, fallback)
  const challengeAnswer = requiredData(challenges, fallback)
  return {
    progress: progressRecord,
    achievements: records(achievementList),
    challenges: records(isRecord(challengeAnswer) ? challengeAnswer.challenges : undefined),
    weekly: readWeekly(optional(weekly)),
    monthly: readMonthly(optional(monthly)),
  }
}

/**
 * Nothing earned and nothing offered yet. Achievements count once unlocked: the server lists
 * every achievement there is, locked ones too, even in a brand-new workspace.
 */
export function isEmptyHub(data: HubData | undefined): boolean {
  return !data || (data.progress.xp === 0 && data.progress.achievements.length === 0 && data.challenges.length === 0)
}
