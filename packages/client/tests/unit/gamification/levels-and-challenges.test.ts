import { describe, expect, it } from 'vitest'
import { canClaimChallenge, challengeGoal, challengeProgress, normalizeChallenges } from '~/views/gamification/challenges'
import { dashboardLevelFigures, hubLevelFigures } from '~/views/gamification/level-figures'
import { levelForXp } from '~/views/gamification/level-table'
import { normalizeProgress } from '~/views/gamification/progress-record'

describe('level table', () => {
  it.each([
    [-5, 1, 0],
    [0, 1, 0],
    [99, 1, 0.99],
    [100, 2, 0],
    [175, 2, 0.5],
    [5199, 9, 1399 / 1400],
    [5200, 10, 1],
    [10000, 10, 1],
  ])('XP %d is level %d with progress %d', (xp, level, progress) => {
    const standing = levelForXp(xp)
    expect(standing.level.level).toBe(level)
    expect(standing.progress).toBeCloseTo(progress, 6)
    expect(standing.nextLevel?.level).toBe(level === 10 ? undefined : level + 1)
  })

  it.each<[number | undefined, object]>([
    [undefined, { levelProgress: 0, xpIntoLevel: 0, xpTarget: 100 }],
    [99, { levelProgress: 99, xpIntoLevel: 99, xpTarget: 100 }],
    [300, { levelProgress: 20, xpIntoLevel: 50, xpTarget: 250 }],
    [5200, { levelProgress: 100, xpIntoLevel: 0, xpTarget: 1 }],
    [6000, { levelProgress: 100, xpIntoLevel: 800, xpTarget: 800 }],
  ])('the dashboard counts XP %s from the level minimum', (xp, figures) => {
    expect(dashboardLevelFigures(xp)).toEqual(figures)
  })

  it.each<[number | undefined, object]>([
    [undefined, { levelProgress: 0, xpTarget: 100, xpUntilNextLevel: 0, atTopLevel: false }],
    [120, { levelProgress: 13, xpTarget: 250, xpUntilNextLevel: 130, atTopLevel: false }],
    [7000, { levelProgress: 100, xpTarget: 7000, xpUntilNextLevel: 0, atTopLevel: true }],
  ])('the hub sets XP %s against the next minimum', (xp, figures) => {
    expect(hubLevelFigures(xp)).toEqual(figures)
  })
})

describe('challenge arithmetic', () => {
  it.each<[object, number, number, boolean]>([
    [{ goal: 3, progress: 1, completed: false }, 3, 1, false],
    [{ goal: 3, progress: 3, completed: false }, 3, 3, true],
    [{ goal: 0, progress: 1, completed: false }, 1, 1, true],
    [{ progress: 0, completed: false }, 1, 0, false],
    [{ goal: 4, completed: true }, 4, 4, false],
    [{ goal: -2, progress: Number.NaN, completed: false }, 1, 0, false],
  ])('%j has goal %d, progress %d, claimable %s', (challenge, goal, progress, claimable) => {
    expect(challengeGoal(challenge)).toBe(goal)
    expect(challengeProgress(challenge)).toBe(progress)
    expect(canClaimChallenge(challenge)).toBe(claimable)
  })

  it('keeps only challenges with every required field', () => {
    const full = { id: 'c1', name: 'Save a job', description: 'd', icon: '💾', iconType: 'emoji', category: 'job_search', xpReward: 20, completed: false }
    const noDescription = { ...full, description: undefined }
    expect(normalizeChallenges({ challenges: [full, noDescription, { ...full, xpReward: '20' }, 'junk'] }).map((c) => c.id)).toEqual(['c1'])
    expect(normalizeChallenges([full])).toEqual([])
  })
})

describe('progress record', () => {
  it('keeps known numeric stats and well-typed lists only', () => {
    const progress = normalizeProgress({
      xp: 120,
      achievements: ['first-save', 4],
      dailyChallenges: { '2026-01-01': ['c1', 2], broken: 'c2' },
      stats: { savedJobs: 3, jobApplications: '2', actionHistory: [{ action: 'job_saved' }], madeUp: 1 },
    })
    expect(progress).toEqual({
      xp: 120,
      level: 1,
      achievements: ['first-save'],
      dailyChallenges: { '2026-01-01': ['c1'] },
      longestStreak: 0,
      currentStreak: 0,
      lastActiveDate: undefined,
      stats: { savedJobs: 3 },
      xpForNextLevel: undefined,
      streak: undefined,
    })
    expect(normalizeProgress([])).toBeUndefined()
  })
})
