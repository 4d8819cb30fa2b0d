import { describe, expect, it } from 'vitest'
import SkillsPathwaysView from '~/views/skills/SkillsPathwaysView.vue'
import type { FakeAnswer } from '../helpers/fake-api'
import { mountView, toastMessages, useViewTests } from '../helpers/mount-view'

const category = (score: number) => ({ score, feedbackId: 'good', strengths: [], improvements: [] })
const READINESS = {
  overallScore: 72,
  categories: { technical: category(85), softSkills: category(64), industryKnowledge: category(40), portfolio: category(70) },
  improvementSuggestions: ['imp_tech_map', 'imp_made_up'],
  nextSteps: ['step_setup_profile'],
}
const pathway = (id: string, matchScore: number) => ({ id, title: `Path ${id}`, description: 'A role.', estimatedTimeToEntry: '6 months', matchScore })
const PATHWAYS = [pathway('technical', 40), pathway('creative', 90), pathway('leadership', 70)]

const api = useViewTests(() => ({
  'GET /api/skills/pathways': { body: { data: PATHWAYS } },
  'GET /api/skills/readiness': { body: { data: READINESS } },
  'GET /api/gamification/progress': { body: { data: { xp: 1250, level: 4 } } },
}))
const open = () => mountView(SkillsPathwaysView, '/skills/pathways', '/skills/pathways')

describe('SkillsPathwaysView', { timeout: 30_000 }, () => {
  it('shows readiness scores, best pathways first with their colours, and the progress link', async () => {
    const { wrapper } = await open()
    expect(wrapper.text()).toContain('72%')
    expect(wrapper.text()).toContain('Technical: 85%')
    expect(wrapper.text()).toContain('Map more technical gaming skills to career-ready technical skills.')
    const badges = wrapper.findAll('#pathways-grid-title ~ ul .badge')
    expect(badges.map((badge) => badge.text())).toEqual(['90%', '70%', '40%'])
    expect(badges.map((badge) => badge.classes().find((name) => /^badge-(success|warning|error)$/.test(name)))).toEqual(['badge-success', 'badge-warning', 'badge-error'])
    const link = wrapper.find('a[href="/gamification"]')
    expect(link.text()).toBe('Lvl 4 · 1,250 XP')
    expect(link.attributes('title')).toBe('Open gamification progress, level 4, 1,250 XP')
  })

  it.each<[string, string, FakeAnswer, string]>([
    ['pathways fail', 'GET /api/skills/pathways', { status: 500, body: {} }, 'Failed to load pathway recommendations'],
    ['readiness fails', 'GET /api/skills/readiness', { status: 500, body: {} }, 'Failed to load readiness assessment'],
    ['readiness lacks a category', 'GET /api/skills/readiness', { body: { data: { ...READINESS, categories: { ...READINESS.categories, portfolio: undefined } } } }, 'Failed to load career pathways data'],
    ['pathways are not a list', 'GET /api/skills/pathways', { body: { data: { pathways: PATHWAYS } } }, 'Failed to load career pathways data'],
  ])('when %s it shows the load failure with a retry', async (_case, route, answer, message) => {
    api.routes[route] = answer
    const { wrapper } = await open()
    expect(wrapper.find('[role="alert"]').text()).toContain(message)
    expect(wrapper.find('button[aria-label="Retry loading career pathways"]').exists()).toBe(true)
    expect(toastMessages()).toContain(`error: ${message}`)
  })
})
