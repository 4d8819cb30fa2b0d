import { describe, expect, it } from 'vitest'
import { decodeResponseBody } from '~/core/api/response-decoder'
import { scoreBand, scoreBandClass } from '~/core/career/score-bands'
import { nextStepFlow } from '~/core/profile/next-step-flow'
import { normalizeUserProfile } from '~/core/profile/user-profile'

describe('user profile', () => {
  it('normalises to nothing unless the answer is a plain object', () => {
    expect(normalizeUserProfile([{ name: 'x' }])).toBeUndefined()
    expect(normalizeUserProfile(null)).toBeUndefined()
  })

  it('drops unknown enumerations and incomplete ranges', () => {
    const profile = normalizeUserProfile({
      name: ' Ada ',
      email: '  ',
      yearsExperience: Infinity,
      technicalSkills: ['C++', 3],
      gamingExperience: { experienceLevel: 'wizard', specializations: ['game-design', 'juggling'], shippedTitles: [{ name: 'X', teamSize: 'big' }, 'junk'] },
      careerGoals: { remotePreference: 'anywhere', salaryRange: { min: 1 }, willingToRelocate: 'yes' },
    })!
    expect(profile).toMatchObject({ id: 'default', name: ' Ada ', technicalSkills: ['C++'] })
    expect(profile.email).toBeUndefined()
    expect(profile.yearsExperience).toBeUndefined()
    expect(profile.gamingExperience.experienceLevel).toBeUndefined()
    expect(profile.gamingExperience.specializations).toEqual(['game-design'])
    expect(profile.gamingExperience.shippedTitles).toEqual([{ name: 'X', platforms: [], role: '', releaseDate: undefined, teamSize: undefined }])
    expect(profile.careerGoals.remotePreference).toBeUndefined()
    expect(profile.careerGoals.salaryRange).toBeUndefined()
    expect(profile.careerGoals.willingToRelocate).toBeUndefined()
  })

  // The API client turns date stamps into dates; a release date must survive that, or a later
  // save of the whole profile erases it on the server.
  it.each([
    ['a day', '2019-03-21', '2019-03-21'],
    ['a date-time with zone', '2019-03-21T10:30:00Z', '2019-03-21T10:30:00.000Z'],
    ['a date-time with an offset', '2019-03-21T10:30:00+02:00', '2019-03-21T08:30:00.000Z'],
    ['text that is no date', 'Spring 2019', 'Spring 2019'],
  ])('keeps a shipped title released on %s through the response decoder', async (_case, sent, kept) => {
    const body = JSON.stringify({ gamingExperience: { shippedTitles: [{ name: 'Lumen', releaseDate: sent }] } })
    const decoded = await decodeResponseBody(new Response(body, { headers: { 'content-type': 'application/json' } }))
    expect(normalizeUserProfile(decoded)!.gamingExperience.shippedTitles[0]!.releaseDate).toBe(kept)
  })

  it('keeps a complete salary range', () => {
    const profile = normalizeUserProfile({ careerGoals: { salaryRange: { min: 1, max: 2, currency: 'EUR' }, remotePreference: 'hybrid' } })!
    expect(profile.careerGoals).toMatchObject({ salaryRange: { min: 1, max: 2, currency: 'EUR' }, remotePreference: 'hybrid' })
  })
})

const ready = { profile: { completeness: 0.6 }, resumes: { count: 1 }, coverLetters: { count: 1 }, portfolio: { projectCount: 1 } }

describe('next-step flow', () => {
  it.each<[string, unknown, object, string, string]>([
    ['no statistics', undefined, {}, 'setup', '/setup'],
    ['completeness 0.59', { ...ready, profile: { completeness: 0.59 } }, {}, 'setup', '/setup'],
    ['ready, nothing saved', ready, {}, 'jobDiscovery', '/jobs'],
    ['no resume', { profile: { completeness: 1 } }, {}, 'resumeAssets', '/resume'],
    ['setup forced, no statistics', undefined, { isProfileComplete: true, isSetupComplete: true }, 'resumeAssets', '/resume'],
    ['cover letter but no portfolio', { ...ready, portfolio: {} }, {}, 'portfolioAssets', '/portfolio'],
    ['no cover letter', { ...ready, coverLetters: { count: 0 } }, {}, 'portfolioAssets', '/cover-letter'],
    ['saved, none applied', { ...ready, jobs: { saved: 2 } }, {}, 'applicationAutomation', '/automation/job-apply'],
    ['applied, no interviews', { ...ready, jobs: { applied: 1 } }, {}, 'interviewPractice', '/interview'],
    ['everything', { ...ready, jobs: { applied: 1 }, interviews: { totalSessions: 2 } }, {}, 'optimize', '/interview'],
  ])('%s', (_name, stats, overrides, stage, route) => {
    const flow = nextStepFlow(stats, overrides)
    expect(flow.flowStage).toBe(stage)
    expect(flow.primaryAction.route).toBe(route)
    expect(flow.nextStepLabel).toBe(flow.primaryAction.labelKey)
  })

  it('lists the primary action only once, as primary', () => {
    const flow = nextStepFlow({ ...ready, jobs: { saved: 1 } })
    expect(flow.primaryAction).toMatchObject({ id: 'automationApply', emphasis: 'primary' })
    expect(flow.recommendedActions.map((action) => action.id)).toEqual(['automationScraper', 'jobs', 'interview', 'aiChat'])
    expect(flow.recommendedActions.every((action) => action.emphasis === 'secondary')).toBe(true)
  })
})

describe('score bands', () => {
  it.each<[unknown, string, string]>([
    [79.9, 'warning', 'text-band-warning'],
    [80, 'pass', 'text-band-success'],
    [59, 'developing', 'text-band-error'],
    [undefined, 'unknown', 'text-band-warning'],
    [Number.NaN, 'unknown', 'text-band-warning'],
  ])('%j', (score, band, textClass) => {
    expect(scoreBand(score)).toBe(band)
    expect(scoreBandClass(score, 'text')).toBe(textClass)
  })
})
