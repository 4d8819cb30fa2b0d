import { describe, expect, it } from 'vitest'
import JobMatchScore from '~/core/career/JobMatchScore.vue'
import { mountWithApp } from '../helpers/mount'

describe('JobMatchScore', () => {
  it.each<[string, number | null | undefined, string, string]>([
    ['a score', 87.6, '88%', 'Overall match score: 88 percent'],
    ['no score', undefined, '—', 'Overall match score: not available'],
    ['a null score', null, '—', 'Overall match score: not available'],
    ['a score that is no number', Number.NaN, '—', 'Overall match score: not available'],
  ])('shows %s', (_case, score, text, label) => {
    for (const compact of [true, false]) {
      const wrapper = mountWithApp(JobMatchScore, { props: { score, compact } })
      expect(wrapper.text()).toContain(text)
      expect(wrapper.text()).not.toContain('NaN')
      expect(wrapper.find(`[aria-label="${label}"]`).exists()).toBe(true)
    }
  })

  it('labels the breakdown bars', () => {
    const wrapper = mountWithApp(JobMatchScore, { props: { score: 70, breakdown: { skills: 80, experience: 60.4, location: 100 } } })
    expect(wrapper.findAll('progress[aria-label$="match progress"]').map((bar) => bar.attributes('aria-label'))).toEqual([
      'Skills match progress',
      'Experience match progress',
      'Location match progress',
    ])
    expect(wrapper.text()).toContain('Experience Match60%')
  })
})
