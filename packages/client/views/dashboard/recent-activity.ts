import type { Translate } from '~/core/i18n/formatters'
import { isRecord } from '~/core/records/normalizers'

export const ACTIVITY_TYPES = ['activity', 'automation', 'gamification', 'interview', 'job', 'portfolio', 'resume'] as const
export type ActivityType = (typeof ACTIVITY_TYPES)[number]

export interface ActivityItem {
  type: ActivityType
  description: string
  timestamp: Date
}

// Tested in order on the lower-cased action; the first hit decides.
const CLASSIFICATION: readonly [string, ActivityType][] = [
  ['cover_letter', 'resume'],
  ['resume', 'resume'],
  ['skill_', 'gamification'],
  ['challenge', 'gamification'],
  ['xp', 'gamification'],
  ['automation', 'automation'],
  ['apply', 'automation'],
  ['scrape', 'automation'],
  ['audit', 'automation'],
  ['job', 'job'],
  ['interview', 'interview'],
  ['portfolio', 'portfolio'],
]

/** Actions with their own description, by catalog key under dashboard.activityActions. */
const KNOWN_ACTIONS: Record<string, string> = {
  pipeline_scraper_studios: 'pipelineScraperStudios',
  pipeline_scraper_jobs: 'pipelineScraperJobs',
  skills_ai_analysis_completed: 'skillsAiAnalysisCompleted',
  skills_discovery_completed: 'skillsDiscoveryCompleted',
  job_saved: 'jobSaved',
  job_applied: 'jobApplied',
  interview_session_completed: 'interviewSessionCompleted',
  resume_updated: 'resumeUpdated',
  cover_letter_generated: 'coverLetterGenerated',
  portfolio_project_added: 'portfolioProjectAdded',
  challenge_completed: 'challengeCompleted',
  automation_run_completed: 'automationRunCompleted',
}

const SHOWN_ENTRIES = 5

export function classifyActivity(action: string): ActivityType {
  const lower = action.toLowerCase()
  return CLASSIFICATION.find(([part]) => lower.includes(part))?.[1] ?? 'activity'
}

export function describeActivity(action: string, type: ActivityType, t: Translate): string {
  const known = KNOWN_ACTIONS[action.trim().toLowerCase()]
  return known ? t(`dashboard.activityActions.${known}`) : t(`dashboard.activityTypes.${type}`)
}

// The API client has already turned most stamps into dates; other texts are parsed here.
function entryTime(timestamp: unknown, now: Date): Date | undefined {
  if (timestamp instanceof Date) return Number.isNaN(timestamp.getTime()) ? undefined : timestamp
  if (typeof timestamp !== 'string' || timestamp === '') return now
  const date = new Date(timestamp)
  return Number.isNaN(date.getTime()) ? undefined : date
}

/** The last five entries of the progress record's action history, newest first. */
export function recentActivity(progress: unknown, t: Translate, now: Date = new Date()): ActivityItem[] {
  const stats = isRecord(progress) ? progress.stats : undefined
  const history = isRecord(stats) && Array.isArray(stats.actionHistory) ? stats.actionHistory : []
  return history
    .slice(-SHOWN_ENTRIES)
    .reverse()
    .flatMap((entry) => {
      if (!isRecord(entry)) return []
      const timestamp = entryTime(entry.timestamp, now)
      if (!timestamp) return []
      const action = typeof entry.action === 'string' ? entry.action : t('dashboard.activityFallback')
      const type = classifyActivity(action)
      return [{ type, description: describeActivity(action, type, t), timestamp }]
    })
}
