import { describe, expect, it } from 'vitest'
import SkillsView from '~/views/skills/SkillsView.vue'
import { mountView, settle, toastMessages, useViewTests } from '../helpers/mount-view'

const MAPPING = { id: 'm1', gameExpression: 'Raid leader', transferableSkill: 'Team Leadership', confidence: 80, category: 'leadership', industryApplications: [] }

const api = useViewTests(() => ({
  'GET /api/skills/mappings': { body: { data: [MAPPING] } },
  'GET /api/gamification/progress': { body: { data: { xp: 0, level: 1 } } },
  'GET /api/jobs': { body: { jobs: [{ id: 'j1', title: 'Gameplay Programmer', company: 'Lumen Games', location: 'Remote', remote: true }] } },
  'POST /api/skills/extract': {
    body: { data: { mappings: [{ gameExpression: 'Ran tournaments', transferableSkill: 'Event Management', category: 'community', confidence: 72.4 }], summary: '' } },
  },
  'POST /api/skills/mappings': { status: 201, body: { data: { id: 'm2' } } },
  'POST /api/skills/compare': { body: { data: { jobId: 'j1', jobTitle: 'Gameplay Programmer', company: 'Lumen Games', matchScore: 65, matchingSkills: ['C++'], missingSkills: ['Unreal Engine'] } } },
}))

const open = () => mountView(SkillsView, '/skills', '/skills')
const button = (wrapper: Awaited<ReturnType<typeof open>>['wrapper'], label: string) => wrapper.findAll('button').find((item) => item.text() === label)!

describe('skill extraction and job comparison', { timeout: 30_000 }, () => {
  it('extracts skills from a text and keeps one as a mapping', async () => {
    const { wrapper } = await open()
    await wrapper.find('#skills-extract-text').setValue('I ran weekly tournaments for a Discord community of 5,000 players.')
    await button(wrapper, 'Extract Skills').trigger('click')
    await settle()
    expect(api.bodies[api.sent.indexOf('POST /api/skills/extract')]).toEqual({ text: 'I ran weekly tournaments for a Discord community of 5,000 players.', save: false })
    await wrapper.find('button[aria-label="Add Event Management as a skill mapping"]').trigger('click')
    await settle()
    expect(api.bodies[api.sent.indexOf('POST /api/skills/mappings')]).toMatchObject({ gameExpression: 'Ran tournaments', transferableSkill: 'Event Management', category: 'community', confidence: 72 })
    expect(wrapper.text()).toContain('Added')
    expect(toastMessages()).toContain('success: Skill mapping added (+15 XP)')
  })

  it('refuses a text too short to read, sending nothing', async () => {
    const { wrapper } = await open()
    await wrapper.find('#skills-extract-text').setValue('raids')
    await button(wrapper, 'Extract Skills').trigger('click')
    expect(api.sent).not.toContain('POST /api/skills/extract')
    expect(toastMessages()[0]).toMatch(/^error: Describe your experience/)
  })

  it('compares the skills with a chosen job', async () => {
    const { wrapper } = await open()
    await wrapper.find('#skills-compare-job').setValue('j1')
    await button(wrapper, 'Compare').trigger('click')
    await settle()
    const result = wrapper.find('[data-comparison]')
    expect(result.text()).toContain('65% match')
    expect(result.find('.badge-warning').exists()).toBe(true)
    expect(result.text()).toContain('Unreal Engine')
  })
})
