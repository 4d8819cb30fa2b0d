import { describe, expect, it } from 'vitest'
import ResumeView from '~/views/resume/ResumeView.vue'
import { mountView, settle, toastMessages, useViewTests } from '../helpers/mount-view'

const RESUME = {
  id: 'r1',
  name: 'Gameplay Resume',
  template: 'gaming',
  personalInfo: { name: 'Ada Park', email: 'ada@example.com' },
  summary: 'Gameplay programmer with six years of combat and AI systems in Unreal Engine.',
  skills: { technical: ['C++'], soft: [] },
}

const api = useViewTests(() => ({
  'GET /api/resumes': { body: [RESUME] },
  'GET /api/resumes/r1': { body: RESUME },
  'PUT /api/resumes/r1': (body) => ({ body: { ...RESUME, ...(body as object) } }),
  'GET /api/stats/dashboard': { body: { data: {} } },
  'POST /api/gamification/award-xp': { body: { data: { awarded: true, amount: 20, xp: 20, level: 1 } } },
  'GET /api/gamification/progress': { body: { data: { xp: 20, level: 1 } } },
}))

const open = (url = '/resume?id=r1') => mountView(ResumeView, '/resume', url)

// The first mount loads the whole editor; on a busy machine that alone can pass the default bound.
describe('ResumeView', { timeout: 30_000 }, () => {
  it('moves between tabs with the arrow keys and marks the active one pressed', async () => {
    const { wrapper } = await open()
    const strip = wrapper.find('[role="group"][aria-label="Resume editor sections"]')
    await strip.find('[data-tab="personal"]').trigger('keydown', { key: 'ArrowLeft' })
    expect(strip.find('[data-tab="gaming"]').attributes('aria-pressed')).toBe('true')
    expect(wrapper.text()).toContain('Gaming Career Context')
    await strip.find('[data-tab="gaming"]').trigger('keydown', { key: 'Home' })
    expect(strip.find('[data-tab="personal"]').attributes('aria-pressed')).toBe('true')
  })

  it('refuses a save with a short name and sends nothing', async () => {
    const { wrapper } = await open()
    await wrapper.find('#resume-name').setValue('A')
    await wrapper.find('button[aria-label="Save resume"]').trigger('click')
    await settle()
    expect(toastMessages()).toEqual(['error: Name must be at least 2 characters'])
    expect(api.sent.filter((line) => line.startsWith('PUT'))).toEqual([])
  })

  it('saves with XP the first time in a session and without it the second time', async () => {
    const { wrapper } = await open()
    await wrapper.find('button[aria-label="Save resume"]').trigger('click')
    await settle()
    await wrapper.find('button[aria-label="Save resume"]').trigger('click')
    await settle()
    expect(toastMessages()).toEqual(['success: Resume saved (+20 XP)', 'success: Resume saved'])
    expect(api.bodies.find((body) => (body as { template?: string })?.template)).toMatchObject({ template: 'gaming', personalInfo: { name: 'Ada Park' } })
  })

  it('lists resumes with their template and shows the empty search state', async () => {
    const { wrapper } = await open('/resume')
    expect(wrapper.text()).toContain('Gameplay Resume')
    expect(wrapper.text()).toContain('Gaming')
    await wrapper.find('#resume-search').setValue('nothing like it')
    expect(wrapper.text()).toContain('No resumes match this search')
  })
})
