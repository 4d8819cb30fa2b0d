import { asDateText, asNumber, asTextList, isRecord } from '~/core/records/normalizers'

export const PROGRESS_STAT_KEYS = [
  'profileComplete',
  'skillsMapped',
  'portfolioItems',
  'jobApplications',
  'chatSessions',
  'resumesGenerated',
  'coverLettersGenerated',
  'savedJobs',
  'jobsSaved',
  'interviewScore',
  'dataExported',
  'earlyLogin',
  'totalTimeSpent',
  'featuresUsed',
  'dailyStreak',
  'weeklyProgress',
  'interviewsCompleted',
  'studiosExplored',
] as const

export type ProgressStatKey = (typeof PROGRESS_STAT_KEYS)[number]

export interface ProgressRecord {
  xp: number
  level: number
  /** Ids of the unlocked achievements. */
  achievements: string[]
  dailyChallenges: Record<string, string[]>
  longestStreak: number
  currentStreak: number
  lastActiveDate?: string
  stats: Partial<Record<ProgressStatKey, number>>
  xpForNextLevel?: number
  streak?: number
}

function textListMap(value: unknown): Record<string, string[]> {
  if (!isRecord(value)) return {}
  return Object.fromEntries(Object.entries(value).flatMap(([key, list]) => (Array.isArray(list) ? [[key, asTextList(list)]] : [])))
}

function progressStats(value: unknown): ProgressRecord['stats'] {
  if (!isRecord(value)) return {}
  return Object.fromEntries(PROGRESS_STAT_KEYS.flatMap((key) => (asNumber(value[key]) === undefined ? [] : [[key, value[key]]])))
}

/** The progress record, or nothing unless the answer is a record. */
export function normalizeProgress(value: unknown): ProgressRecord | undefined {
  if (!isRecord(value)) return undefined
  return {
    xp: asNumber(value.xp) ?? 0,
    level: asNumber(value.level) ?? 1,
    achievements: asTextList(value.achievements),
    dailyChallenges: textListMap(value.dailyChallenges),
    longestStreak: asNumber(value.longestStreak) ?? 0,
    currentStreak: asNumber(value.currentStreak) ?? 0,
    lastActiveDate: asDateText(value.lastActiveDate),
    stats: progressStats(value.stats),
    xpForNextLevel: asNumber(value.xpForNextLevel),
    streak: asNumber(value.streak),
  }
}
