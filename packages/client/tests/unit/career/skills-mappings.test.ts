import { describe, expect, it } from 'vitest'
import SkillsView from '~/views/skills/SkillsView.vue'
import { mountView, useViewTests } from '../helpers/mount-view'

const mapping = (id: string, extra: Record<string, unknown>) => ({ id, gameExpression: `Played ${id}`, transferableSkill: `Skill ${id}`, category: 'technical', ...extra })

useViewTests(() => ({
  'GET /api/skills/mappings': {
    body: {
      data: [
        mapping('wide', { confidence: 130, industryApplications: ['Games', 'Film', 'Education', 'Health', 'Defence'] }),
        mapping('plain', { industryApplications: ['Games'] }),
      ],
    },
  },
  'GET /api/gamification/progress': { status: 500, body: {} },
  'GET /api/jobs': { body: { jobs: [] } },
}))
const open = () => mountView(SkillsView, '/skills', '/skills')

describe('skill mapping list', { timeout: 30_000 }, () => {
  // Narrow screens get cards and wide ones the table; both must say the same thing.
  it.each(['[data-mapping-cards]', '[data-mapping-table]'])('%s shows hidden applications as a count and keeps the bar inside its range', async (layout) => {
    const { wrapper } = await open()
    const list = wrapper.find(layout)
    expect(list.text()).toContain('+2')
    expect(list.text()).toContain('130%')
    expect(list.text()).not.toContain('Health')
    expect(list.findAll('progress').map((bar) => bar.attributes('value'))).toEqual(['100', '50'])
    expect(list.findAll('button[aria-label="Delete mapping for Skill plain"]')).toHaveLength(1)
  })

  it('counts a missing confidence as 50 in the average and starts progress at level 1 without a record', async () => {
    const { wrapper } = await open()
    expect(wrapper.text()).toContain('90%')
    expect(wrapper.find('a[href="/gamification"]').text()).toBe('Lvl 1 · 0 XP')
  })

  it('offers to clear the filters when none pass, and clearing brings the mappings back', async () => {
    const { wrapper } = await open()
    await wrapper.find('#skills-search').setValue('nothing like this')
    expect(wrapper.text()).toContain('No mappings match these filters')
    const clear = wrapper.findAll('button').filter((button) => button.text() === 'Clear Filters')
    await clear[clear.length - 1]!.trigger('click')
    expect(wrapper.find('[data-mapping-table]').text()).toContain('Skill wide')
  })
})
