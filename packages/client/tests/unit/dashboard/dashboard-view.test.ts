import { describe, expect, it } from 'vitest'
import DashboardView from '~/views/dashboard/DashboardView.vue'
import { mountView, settle, toastMessages, useViewTests } from '../helpers/mount-view'

const STATS = {
  profile: { completeness: 0.8 },
  jobs: { saved: 2, applied: 0 },
  resumes: { count: 1 },
  coverLetters: { count: 1 },
  portfolio: { projectCount: 1 },
  automation: { totalRuns: 0, successfulRuns: 0 },
  skills: { mappedCount: 0 },
  interviews: { totalSessions: 3 },
}
const CHALLENGE = { id: 'save-3', name: 'Save three jobs', description: 'd', icon: '💾', iconType: 'emoji', category: 'job_search', xpReward: 25, completed: false, progress: 3, goal: 3 }

const api = useViewTests(() => {
  return {
    'GET /api/user/profile': { body: { name: 'Ada' } },
    'GET /api/stats/dashboard': { body: { data: STATS } },
    'GET /api/gamification/progress': {
      body: { data: { xp: 175, level: 2, achievements: ['a'], currentStreak: 4, stats: { actionHistory: [{ action: 'job_saved', timestamp: new Date().toISOString() }] } } },
    },
    'GET /api/gamification/challenges': { body: { data: { challenges: [CHALLENGE] } } },
    'POST /api/gamification/challenges/save-3/complete': { body: { data: { completed: true } } },
  }
})

const dashboard = () => mountView(DashboardView, '/', '/')

describe('DashboardView', () => {
  it('shows the profile, level, counters, challenge, activity and the current pipeline step', async () => {
    const { wrapper } = await dashboard()
    const text = wrapper.text()
    expect(text).toContain('Welcome, Ada!')
    expect(text).toContain('Level 2')
    expect(text).toContain('75 / 150 XP')
    expect(wrapper.find('[data-stat-card="saved-jobs"] [data-stat-value]').text()).toBe('2')
    expect(wrapper.find('[data-stat-card="saved-jobs"] a').attributes('aria-label')).toBe('Saved Jobs: 2. Open jobs workspace')
    expect(text).toContain('Save three jobs')
    expect(wrapper.find('[data-activity-type="job"]').text()).toContain('Job saved')
    expect(wrapper.find('[aria-current="step"]').text()).toContain('Scrape Fresh Roles')
    expect(text).toContain('Next step: Scrape Fresh Roles')
    // Completeness 0.8 with every asset and saved jobs: the flow suggests automating applications.
    expect(wrapper.find('[data-next-step="primary"]').attributes('href')).toBe('/automation/job-apply')
  })

  it('claims the challenge, then reloads the snapshot', async () => {
    const { wrapper } = await dashboard()
    const claim = wrapper.find('button[aria-label="Claim reward for challenge Save three jobs"]')
    api.routes['GET /api/gamification/challenges'] = { body: { data: { challenges: [{ ...CHALLENGE, completed: true }] } } }
    await claim.trigger('click')
    await settle()
    expect(api.sent).toContain('POST /api/gamification/challenges/save-3/complete')
    expect(toastMessages()).toContain('success: Challenge completed')
    expect(api.sent.filter((call) => call === 'GET /api/stats/dashboard')).toHaveLength(2)
    expect(wrapper.text()).toContain('Challenge complete')
  })

  it('keeps the snapshot and says why when the claim is refused', async () => {
    api.routes['POST /api/gamification/challenges/save-3/complete'] = { status: 409, body: { message: 'Challenge is not claimable yet' } }
    const { wrapper } = await dashboard()
    await wrapper.find('button[aria-label="Claim reward for challenge Save three jobs"]').trigger('click')
    await settle()
    expect(toastMessages()).toContain('error: Failed to complete challenge')
    expect(wrapper.find('button[aria-label="Claim reward for challenge Save three jobs"]').exists()).toBe(true)
  })

  it.each([
    ['a profile that is not a record', 'GET /api/user/profile', { body: ['Ada'] }, 'Failed to load user profile'],
    ['a statistics answer without a metric', 'GET /api/stats/dashboard', { body: { data: { ...STATS, skills: {} } } }, 'Failed to load dashboard metrics'],
    ['an error answer', 'GET /api/gamification/progress', { status: 500, body: { message: 'progress store is locked' } }, 'progress store is locked'],
  ])('fails the whole load on %s', async (_case, route, answer, message) => {
    api.routes[route] = answer
    const { wrapper } = await dashboard()
    expect(wrapper.find('[role="alert"]').text()).toContain(message)
    expect(wrapper.find('button[aria-label="Retry loading dashboard data"]').exists()).toBe(true)
    expect(toastMessages()).toContain(`error: ${message}`)
    expect(wrapper.text()).not.toContain('Hiring Pipeline')
  })

  it('shows the onboarding card for an empty workspace', async () => {
    api.routes['GET /api/stats/dashboard'] = { body: { data: { ...STATS, jobs: { saved: 0, applied: 0 }, resumes: { count: 0 }, coverLetters: { count: 0 }, interviews: { totalSessions: 0 } } } }
    api.routes['GET /api/gamification/challenges'] = { body: { data: { challenges: [] } } }
    api.routes['GET /api/gamification/progress'] = { body: { data: { xp: 0 } } }
    const { wrapper } = await dashboard()
    expect(wrapper.find('[data-dashboard-card="onboarding"]').text()).toContain('Stand up your hiring workspace')
  })
})
