import { asBoolean, asDateText, asNumber, isRecord } from '~/core/records/normalizers'

export interface ChallengeRecord {
  id: string
  name: string
  description: string
  icon: string
  /** `emoji` or `custom`. */
  iconType: string
  /** `profile`, `job_search`, `skill_building`, `social` or `engagement`. */
  category: string
  xpReward: number
  completed: boolean
  validUntil?: string
  progress?: number
  goal?: number
}

const REQUIRED_TEXTS = ['id', 'name', 'description', 'icon', 'iconType', 'category'] as const

/** A challenge, or nothing when a required field is missing or mistyped. */
export function normalizeChallenge(value: unknown): ChallengeRecord | undefined {
  if (!isRecord(value)) return undefined
  if (REQUIRED_TEXTS.some((field) => typeof value[field] !== 'string')) return undefined
  const xpReward = asNumber(value.xpReward)
  const completed = asBoolean(value.completed)
  if (xpReward === undefined || completed === undefined) return undefined
  return {
    id: value.id as string,
    name: value.name as string,
    description: value.description as string,
    icon: value.icon as string,
    iconType: value.iconType as string,
    category: value.category as string,
    xpReward,
    completed,
    validUntil: asDateText(value.validUntil),
    progress: asNumber(value.progress),
    goal: asNumber(value.goal),
  }
}

/** The challenges of an answer's `challenges` list; anything else gives none. */
export function normalizeChallenges(answer: unknown): ChallengeRecord[] {
  const list = isRecord(answer) && Array.isArray(answer.challenges) ? answer.challenges : []
  return list.flatMap((item) => normalizeChallenge(item) ?? [])
}

/** What the challenge arithmetic reads; the hub passes challenges as the server sent them. */
export interface ChallengeFigures {
  goal?: unknown
  progress?: unknown
  completed?: unknown
}

function finite(value: unknown): number | undefined {
  return typeof value === 'number' && Number.isFinite(value) ? value : undefined
}

/** The sent goal when above 0, else 1. */
export function challengeGoal(challenge: ChallengeFigures): number {
  const goal = finite(challenge.goal)
  return goal !== undefined && goal > 0 ? goal : 1
}

/** The sent progress; without one, the goal when completed, else 0. */
export function challengeProgress(challenge: ChallengeFigures): number {
  const progress = finite(challenge.progress)
  if (progress !== undefined) return progress
  return challenge.completed === true ? challengeGoal(challenge) : 0
}

export function canClaimChallenge(challenge: ChallengeFigures): boolean {
  return challenge.completed !== true && challengeProgress(challenge) >= challengeGoal(challenge)
}
