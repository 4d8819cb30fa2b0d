import { useApiClient } from '~/core/api/client-instance'
import { requiredData } from '~/core/api/outcomes'
import type { Translate } from '~/core/i18n/formatters'
import { asNumber, isRecord, type UnknownRecord } from '~/core/records/normalizers'
import { normalizeUserProfile, type UserProfile } from '~/core/profile/user-profile'
import { challengeGoal, challengeProgress, normalizeChallenges } from '~/views/gamification/challenges'
import { recentActivity, type ActivityItem } from './recent-activity'

export interface DailyChallenge {
  id: string
  name: string
  xpReward: number
  completed: boolean
  progress: number
  goal: number
}

export interface DashboardMetrics {
  profileCompleteness: number
  savedJobs: number
  appliedJobs: number
  resumeCount: number
  coverLetterCount: number
  portfolioProjectCount: number
  automationRuns: number
  successfulAutomationRuns: number
  mappedSkillsCount: number
  interviewSessionCount: number
}

export interface DashboardSnapshot {
  profile: UserProfile
  /** The progress record as the server sent it, when it sent a record. */
  gamification?: UnknownRecord
  dailyChallenge: DailyChallenge | null
  recentActivity: ActivityItem[]
  metrics: DashboardMetrics
}

/** Where each metric sits in the statistics answer. */
const METRIC_PATHS: Record<keyof DashboardMetrics, [string, string]> = {
  profileCompleteness: ['profile', 'completeness'],
  savedJobs: ['jobs', 'saved'],
  appliedJobs: ['jobs', 'applied'],
  resumeCount: ['resumes', 'count'],
  coverLetterCount: ['coverLetters', 'count'],
  portfolioProjectCount: ['portfolio', 'projectCount'],
  automationRuns: ['automation', 'totalRuns'],
  successfulAutomationRuns: ['automation', 'successfulRuns'],
  mappedSkillsCount: ['skills', 'mappedCount'],
  interviewSessionCount: ['interviews', 'totalSessions'],
}

/** The ten metrics, or nothing when the answer lacks one of them. */
export function readMetrics(stats: unknown): DashboardMetrics | undefined {
  const metrics: Partial<DashboardMetrics> = {}
  for (const [name, [group, field]] of Object.entries(METRIC_PATHS) as [keyof DashboardMetrics, [string, string]][]) {
    const section = isRecord(stats) ? stats[group] : undefined
    const value = isRecord(section) ? asNumber(section[field]) : undefined
    if (value === undefined) return undefined
    metrics[name] = value
  }
  return metrics as DashboardMetrics
}

/** The first open challenge, else the first one; its goal and progress by the challenge arithmetic. */
export function pickDailyChallenge(challengesAnswer: unknown): DailyChallenge | null {
  const challenges = normalizeChallenges(challengesAnswer)
  const chosen = challenges.find((challenge) => !challenge.completed) ?? challenges[0]
  if (!chosen) return null
  return {
    id: chosen.id,
    name: chosen.name,
    xpReward: chosen.xpReward,
    completed: chosen.completed,
    goal: challengeGoal(chosen),
    progress: challengeProgress(chosen),
  }
}

/** Nothing to show yet: no counters, no challenge and no activity (completeness, projects and successful runs aside). */
export function isEmptySnapshot(snapshot: DashboardSnapshot | undefined): boolean {
  if (!snapshot) return true
  const m = snapshot.metrics
  const counters = [m.savedJobs, m.appliedJobs, m.resumeCount, m.coverLetterCount, m.automationRuns, m.mappedSkillsCount, m.interviewSessionCount]
  return counters.every((count) => count === 0) && !snapshot.dailyChallenge && snapshot.recentActivity.length === 0
}

/** The statistics record the next-step flow reads, rebuilt from the snapshot. */
export function statsFromSnapshot(snapshot: DashboardSnapshot | undefined): UnknownRecord | undefined {
  if (!snapshot) return undefined
  const m = snapshot.metrics
  const progress = snapshot.gamification ?? {}
  const count = (value: unknown) => asNumber(value) ?? 0
  return {
    profile: { completeness: m.profileCompleteness },
    jobs: { saved: m.savedJobs, applied: m.appliedJobs, interviewing: 0, offered: 0 },
    resumes: { count: m.resumeCount, lastUpdated: null },
    coverLetters: { count: m.coverLetterCount },
    portfolio: { projectCount: m.portfolioProjectCount },
    interviews: { totalSessions: m.interviewSessionCount, averageScore: null },
    skills: { mappedCount: m.mappedSkillsCount },
    gamification: {
      level: count(progress.level),
      xp: count(progress.xp),
      achievements: Array.isArray(progress.achievements) ? progress.achievements.length : 0,
      streak: count(progress.currentStreak),
    },
    ai: { chatMessages: 0, chatSessions: 0 },
    automation: {
      totalRuns: m.automationRuns,
      successfulRuns: m.successfulAutomationRuns,
      successRate: 0,
      todayRuns: 0,
      recentRuns: [],
    },
  }
}

/** The four calls in parallel; any failure fails the whole snapshot. */
export async function loadDashboardSnapshot(t: Translate, now: Date = new Date()): Promise<DashboardSnapshot> {
  const api = useApiClient()
  const [profileAnswer, statsAnswer, progressAnswer, challengesAnswer] = await Promise.all([
    api.user.profile.get(),
    api.stats.dashboard.get(),
    api.gamification.progress.get(),
    api.gamification.challenges.get(),
  ])
  const profileFallback = t('dashboard.errors.profileLoadFallback')
  const profile = normalizeUserProfile(requiredData(profileAnswer, profileFallback))
  if (!profile) throw new Error(profileFallback)
  const metricsFallback = t('dashboard.errors.metricsLoadFallback')
  const metrics = readMetrics(requiredData(statsAnswer, metricsFallback))
  if (!metrics) throw new Error(metricsFallback)
  const progress = requiredData(progressAnswer, t('dashboard.errors.gamificationLoadFallback'))
  const challenges = requiredData(challengesAnswer, t('dashboard.errors.challengesLoadFallback'))
  return {
    profile,
    gamification: isRecord(progress) ? progress : undefined,
    dailyChallenge: pickDailyChallenge(challenges),
    recentActivity: recentActivity(progress, t, now),
    metrics,
  }
}
