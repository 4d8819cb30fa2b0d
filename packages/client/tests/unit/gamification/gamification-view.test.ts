import { describe, expect, it } from 'vitest'
import GamificationView from '~/views/gamification/GamificationView.vue'
import { mountView, settle, toastMessages, useViewTests } from '../helpers/mount-view'

const CHALLENGES = [
  { id: 'c1', name: 'Save a job', description: 'Save one job', icon: '💾', iconType: 'emoji', category: 'job_search', xpReward: 20, completed: false, progress: 1, goal: 1 },
  { id: 'c2', name: 'Apply twice', description: 'Apply to two jobs', icon: '📨', iconType: 'emoji', category: 'job_search', xpReward: 30, completed: false, progress: 1, goal: 2 },
  { id: 'c3', name: 'Log in', description: 'Visit', icon: '👋', iconType: 'emoji', category: 'engagement', xpReward: 5, completed: true },
]
const ACHIEVEMENTS = [
  { id: 'a1', name: 'First Save', description: 'Saved a job', icon: '⭐', xpReward: 10, unlocked: true },
  { id: 'a2', name: 'Globetrotter', description: 'Apply abroad', xpReward: 50, unlocked: false },
]

const api = useViewTests(() => {
  return {
    'GET /api/gamification/progress': { body: { data: { xp: 120, level: 2, currentStreak: 3, longestStreak: 5 } } },
    'GET /api/gamification/achievements': { body: { data: ACHIEVEMENTS } },
    'GET /api/gamification/challenges': { body: { data: { challenges: CHALLENGES } } },
    'GET /api/gamification/weekly': { body: { data: { challengesCompleted: 2, xpEarned: 12500, actionsCount: 9, topCategory: 'job_search' } } },
    'GET /api/gamification/monthly': { status: 500, body: { message: 'not yet' } },
    'POST /api/gamification/challenges/c1/complete': { body: { data: { completed: true } } },
  }
})

const hub = () => mountView(GamificationView, '/gamification', '/gamification')

describe('GamificationView', () => {
  it('shows level, challenges, trends and achievements', async () => {
    const { wrapper } = await hub()
    expect(wrapper.find('[data-summary="level"]').text()).toBe('2')
    expect(wrapper.find('[data-summary="xp"]').text()).toBe('120 / 250 XP')
    expect(wrapper.find('[data-summary="next"]').text()).toBe('130 XP until level 3')
    expect(wrapper.find('[data-challenge="c1"] button[aria-label="Claim reward for challenge Save a job"]').exists()).toBe(true)
    expect(wrapper.find('[data-challenge="c2"] button').exists()).toBe(false)
    expect(wrapper.find('[data-challenge="c3"]').text()).toContain('Done')
    expect(wrapper.find('[data-trend="week"]').text()).toContain('Top category: Job search')
    // Counts in the locale's own grouping, never as raw digits.
    expect(wrapper.find('[data-trend="week"]').text()).toContain('12,500 XP earned')
    expect(wrapper.find('[data-trend="month"]').text()).toContain('No monthly stats yet')
    expect(wrapper.find('[data-achievements="unlocked"]').text()).toContain('First Save')
    const locked = wrapper.find('[data-achievements="locked"] [role="group"]')
    expect(locked.attributes('aria-label')).toBe('Achievement: Globetrotter. Apply abroad')
    expect(locked.text()).toContain('🎮')
  })

  it('shows the max-level text at level 10', async () => {
    api.routes['GET /api/gamification/progress'] = { body: { data: { xp: 6000, level: 10 } } }
    const { wrapper } = await hub()
    expect(wrapper.find('[data-summary="xp"]').text()).toBe('6,000 / 6,000 XP')
    expect(wrapper.find('[data-summary="next"]').text()).toBe('Max level reached — every action still earns XP')
  })

  it('claims a challenge and reloads the whole hub', async () => {
    const { wrapper } = await hub()
    await wrapper.find('button[aria-label="Claim reward for challenge Save a job"]').trigger('click')
    await settle()
    expect(api.sent).toContain('POST /api/gamification/challenges/c1/complete')
    expect(api.sent.filter((call) => call === 'GET /api/gamification/achievements')).toHaveLength(2)
    expect(toastMessages()).toEqual(['success: Challenge completed'])
  })

  it('ignores a weekly answer without a top category', async () => {
    api.routes['GET /api/gamification/weekly'] = { body: { data: { challengesCompleted: 2, xpEarned: 65, actionsCount: 9 } } }
    const { wrapper } = await hub()
    expect(wrapper.find('[data-trend="week"]').text()).toContain('No weekly activity yet')
  })

  // A brand-new workspace: no XP, every achievement still locked, no challenge offered yet.
  it.each([
    [{ xp: 0, achievements: [] }, [], 'No progression data yet'],
    [{ xp: 0, achievements: ['a1'] }, [], 'Achievements'],
    [{ xp: 0, achievements: [] }, CHALLENGES, 'Daily Challenges'],
    [{ xp: 5, achievements: [] }, [], 'Daily Challenges'],
  ])('with progress %j and %#: shows %s', async (progress, challenges, shown) => {
    api.routes['GET /api/gamification/progress'] = { body: { data: progress } }
    api.routes['GET /api/gamification/achievements'] = { body: { data: [{ ...ACHIEVEMENTS[1] }] } }
    api.routes['GET /api/gamification/challenges'] = { body: { data: { challenges } } }
    const { wrapper } = await hub()
    expect(wrapper.text()).toContain(shown)
    expect(wrapper.text().includes('No progression data yet')).toBe(shown === 'No progression data yet')
  })

  it('fails on a required answer and retries', async () => {
    api.routes['GET /api/gamification/achievements'] = { status: 500, body: { message: 'achievements offline' } }
    const { wrapper } = await hub()
    expect(wrapper.find('[role="alert"]').text()).toContain('achievements offline')
    expect(toastMessages()).toEqual(['error: achievements offline'])
    api.routes['GET /api/gamification/achievements'] = { body: { data: ACHIEVEMENTS } }
    await wrapper.find('button[aria-label="Retry loading gamification data"]').trigger('click')
    await settle()
    expect(wrapper.find('[data-summary="level"]').exists()).toBe(true)
  })
})
