import { describe, expect, it } from 'vitest'
import { completionPercent, emptyResumeForm, firstSaveProblem, formFromResume, RESUME_TABS, tabAfterKey, updateBodyFromForm, type ResumeForm } from '~/views/resume/resume-form'
import { normalizeResume } from '~/views/resume/resume-record'

const validForm = (): ResumeForm => ({
  ...emptyResumeForm(),
  name: 'Ada Park',
  email: 'ada@example.com',
  summary: 'Gameplay programmer with six years of combat and AI systems in Unreal.',
})

describe('resume editor tabs', () => {
  it.each([
    ['personal', 'ArrowRight', 'experience'],
    ['gaming', 'ArrowRight', 'personal'],
    ['personal', 'ArrowLeft', 'gaming'],
    ['skills', 'Home', 'personal'],
    ['skills', 'End', 'gaming'],
    ['skills', 'Enter', undefined],
  ] as const)('from %s, %s moves to %s', (from, key, to) => {
    expect(tabAfterKey(RESUME_TABS, from, key)).toBe(to)
  })
})

describe('resume completion', () => {
  it('is 0 for an empty form and 17 with only skills', () => {
    expect(completionPercent(emptyResumeForm())).toBe(0)
    expect(completionPercent({ ...emptyResumeForm(), skills: ['C++'] })).toBe(17)
  })

  it('counts gaming context given as text or list', () => {
    expect(completionPercent({ ...emptyResumeForm(), gaming: { roles: ' ', genres: [], achievements: ['Shipped Ember'] } })).toBe(17)
    expect(completionPercent({ ...emptyResumeForm(), gaming: { roles: ' ', genres: [' '], achievements: '' } })).toBe(0)
  })
})

describe('saving a resume', () => {
  const experience = (description: string) => ({ title: 'Gameplay Programmer', company: 'Lantern', location: '', startDate: '2021-03', endDate: '', current: false, description })

  it.each([
    [{ name: 'A' }, 'resumePage.toasts.nameMinLength'],
    [{ email: 'ada@example' }, 'resumePage.toasts.invalidEmail'],
    [{ summary: 'Too short' }, 'resumePage.toasts.summaryMinLength'],
    [{ experience: [experience('x'.repeat(19))] }, 'resumePage.toasts.experienceInvalid'],
    [{ experience: [experience('x'.repeat(20))] }, undefined],
    [{ education: [{ degree: 'BSc', school: 'M', location: '', graduationDate: '', gpa: '' }] }, 'resumePage.toasts.educationInvalid'],
    [{ projects: [{ name: 'Ember', description: 'short', technologies: [], url: '' }] }, 'resumePage.toasts.projectsInvalid'],
  ])('%o → %s', (change, problem) => {
    expect(firstSaveProblem({ ...validForm(), ...change })).toBe(problem)
  })

  it('sends a current role without its end date and gaming text as joined lists', () => {
    const body = updateBodyFromForm({
      ...validForm(),
      experience: [{ ...experience('Built combat.'), endDate: '2023-01', current: true }],
      gaming: { roles: 'Gameplay Engineer,, Technical Artist', genres: ['RPG', 'Action'], achievements: 'Ember Saga, Tide Runner' },
    })
    expect((body.experience as Record<string, unknown>[])[0]).not.toHaveProperty('endDate')
    expect(body.gamingExperience).toEqual({
      gameEngines: 'Gameplay Engineer, Technical Artist',
      genres: 'RPG, Action',
      shippedTitles: 'Ember Saga; Tide Runner',
    })
  })

  it('reads soft skills after technical ones and sends them all back as technical', () => {
    const resume = normalizeResume({ id: 'r1', name: 'Ada', template: 'retro', skills: { technical: ['C++'], soft: ['Mentoring'] } })!
    const form = formFromResume(resume)
    expect(form.template).toBe('modern')
    expect(form.skills).toEqual(['C++', 'Mentoring'])
    expect(updateBodyFromForm(form).skills).toEqual({ technical: ['C++', 'Mentoring'] })
  })
})
