import { describe, expect, it } from 'vitest'
import { isEmptySnapshot, pickDailyChallenge, readMetrics, statsFromSnapshot, type DashboardSnapshot } from '~/views/dashboard/dashboard-snapshot'
import { hiringPipeline, pipelineNextStepKey, type PipelineCounts } from '~/views/dashboard/hiring-pipeline'
import { classifyActivity, describeActivity, recentActivity } from '~/views/dashboard/recent-activity'

const t = (key: string) => key

describe('activity classification', () => {
  it.each([
    ['cover_letter_generated', 'resume'],
    ['resume_updated', 'resume'],
    ['skill_mapped', 'gamification'],
    ['challenge_completed', 'gamification'],
    ['award_xp', 'gamification'],
    ['automation_run_completed', 'automation'],
    ['job_applied', 'job'],
    ['auto_apply_started', 'automation'],
    ['pipeline_scraper_jobs', 'automation'],
    ['audit_log', 'automation'],
    ['job_saved_bulk', 'job'],
    ['interview_session_completed', 'interview'],
    ['portfolio_project_added', 'portfolio'],
    ['Profile Viewed', 'activity'],
  ])('%s is a %s activity', (action, type) => {
    expect(classifyActivity(action)).toBe(type)
  })

  it('describes known actions whatever their case and spacing, others by type', () => {
    expect(describeActivity('  COVER_LETTER_GENERATED ', classifyActivity('  COVER_LETTER_GENERATED '), t)).toBe(
      'dashboard.activityActions.coverLetterGenerated',
    )
    expect(describeActivity('job_saved_bulk', 'job', t)).toBe('dashboard.activityTypes.job')
  })
})

describe('recent activity', () => {
  const now = new Date('2026-03-01T12:00:00Z')
  const history = (entries: unknown[]) => ({ stats: { actionHistory: entries } })

  it('shows the last five entries, newest first', () => {
    const entries = Array.from({ length: 8 }, (_, i) => ({ action: `job_saved`, timestamp: `2026-03-01T0${i}:00:00Z` }))
    expect(recentActivity(history(entries), t, now).map((item) => item.timestamp.getUTCHours())).toEqual([7, 6, 5, 4, 3])
  })

  it('drops unparsable dates and non-records, dates a missing time now, and names a missing action', () => {
    const items = recentActivity(history(['junk', { action: 'resume_updated', timestamp: 'soon' }, { timestamp: '' }]), t, now)
    expect(items).toEqual([{ type: 'activity', description: 'dashboard.activityTypes.activity', timestamp: now }])
  })

  it('takes revived dates as they are', () => {
    const at = new Date('2026-02-28T10:00:00Z')
    expect(recentActivity(history([{ action: 'job_saved', timestamp: at }]), t, now)[0]?.timestamp).toBe(at)
  })

  it.each([undefined, { stats: 'x' }, { stats: { actionHistory: {} } }])('reads nothing from %j', (progress) => {
    expect(recentActivity(progress, t, now)).toEqual([])
  })
})

describe('daily challenge', () => {
  const challenge = (id: string, fields: object) => ({ id, name: id, description: '', icon: '⭐', iconType: 'emoji', category: 'profile', xpReward: 10, ...fields })

  it('picks the first open challenge', () => {
    const picked = pickDailyChallenge({ challenges: [challenge('a', { completed: true }), challenge('b', { completed: false, goal: 0 })] })
    expect(picked).toMatchObject({ id: 'b', goal: 1, progress: 0 })
  })

  it('falls back to the first one when all are complete, with progress equal to its goal', () => {
    const picked = pickDailyChallenge({ challenges: [challenge('a', { completed: true, goal: 3 }), challenge('b', { completed: true })] })
    expect(picked).toMatchObject({ id: 'a', completed: true, goal: 3, progress: 3 })
    expect(pickDailyChallenge({ challenges: [] })).toBeNull()
  })
})

const metricsAnswer = {
  profile: { completeness: 0.4 },
  jobs: { saved: 0, applied: 0 },
  resumes: { count: 0 },
  coverLetters: { count: 0 },
  portfolio: { projectCount: 2 },
  automation: { totalRuns: 0, successfulRuns: 0 },
  skills: { mappedCount: 0 },
  interviews: { totalSessions: 0 },
}

describe('snapshot', () => {
  it('needs all ten metrics', () => {
    expect(readMetrics(metricsAnswer)).toMatchObject({ profileCompleteness: 0.4, portfolioProjectCount: 2 })
    expect(readMetrics({ ...metricsAnswer, skills: {} })).toBeUndefined()
  })

  const snapshot = (fields: Partial<DashboardSnapshot> = {}): DashboardSnapshot => ({
    profile: { id: 'default', name: '', technicalSkills: [], softSkills: [], gamingExperience: {} as never, careerGoals: {} as never },
    dailyChallenge: null,
    recentActivity: [],
    metrics: readMetrics(metricsAnswer)!,
    ...fields,
  })

  it('is empty with zero counters even when portfolio projects exist, but not with a pending challenge', () => {
    expect(isEmptySnapshot(snapshot())).toBe(true)
    const challenge = { id: 'c', name: 'c', xpReward: 5, completed: false, progress: 0, goal: 1 }
    expect(isEmptySnapshot(snapshot({ dailyChallenge: challenge }))).toBe(false)
  })

  it('rebuilds the statistics record with the progress figures', () => {
    const stats = statsFromSnapshot(snapshot({ gamification: { xp: 40, level: 1, achievements: ['a', 'b'], currentStreak: 3 } }))
    expect(stats).toMatchObject({ gamification: { level: 1, xp: 40, achievements: 2, streak: 3 }, portfolio: { projectCount: 2 } })
    expect(stats).toMatchObject({ automation: { successRate: 0, todayRuns: 0, recentRuns: [] }, resumes: { lastUpdated: null } })
  })
})

describe('hiring pipeline', () => {
  const counts = (fields: Partial<PipelineCounts>): PipelineCounts => ({
    savedJobs: 0,
    appliedJobs: 0,
    resumes: 0,
    coverLetters: 0,
    mappedSkills: 0,
    automationRuns: 0,
    successfulAutomationRuns: 0,
    xp: 0,
    ...fields,
  })
  const statuses = (fields: Partial<PipelineCounts>) => hiringPipeline(counts(fields)).map((step) => step.status)

  it('keeps later steps pending behind the current one, even when their own condition holds', () => {
    const steps = hiringPipeline(counts({ resumes: 1, xp: 10 }))
    expect(steps.map((step) => step.status)).toEqual(['inProgress', 'pending', 'pending', 'pending', 'pending'])
    expect(pipelineNextStepKey(steps)).toBe('dashboard.pipeline.steps.search')
  })

  it.each<[Partial<PipelineCounts>, string[]]>([
    [{ savedJobs: 1 }, ['complete', 'inProgress', 'pending', 'pending', 'pending']],
    [{ appliedJobs: 1, automationRuns: 2, resumes: 1, mappedSkills: 1 }, ['complete', 'complete', 'complete', 'complete', 'inProgress']],
    [{ savedJobs: 1, automationRuns: 1, resumes: 1 }, ['complete', 'complete', 'inProgress', 'pending', 'pending']],
  ])('%j gives %j', (fields, expected) => {
    expect(statuses(fields)).toEqual(expected)
  })

  it('reads "Complete" when every step is done', () => {
    const steps = hiringPipeline(counts({ appliedJobs: 1, automationRuns: 1, resumes: 1, coverLetters: 1, xp: 1 }))
    expect(steps.every((step) => step.status === 'complete')).toBe(true)
    expect(pipelineNextStepKey(steps)).toBe('dashboard.pipeline.status.complete')
  })
})
