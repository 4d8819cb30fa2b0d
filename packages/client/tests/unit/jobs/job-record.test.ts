import { describe, expect, it } from 'vitest'
import { jobLabels, optionKey } from '~/views/jobs/job-labels'
import { normalizeJob, normalizeJobs } from '~/views/jobs/job-record'
import { normalizeStudio } from '~/views/studios/studio-record'
import { englishTranslate } from '../helpers/mount'

const base = { id: 'j1', title: 'Gameplay Engineer', company: 'Lumen', location: 'Lyon' }
const NOW = new Date('2026-02-01T00:00:00Z')

describe('job record', () => {
  it.each([
    ['no location', { ...base, location: undefined }],
    ['a blank title', { ...base, title: '  ' }],
    ['a numeric id', { ...base, id: 7 }],
    ['a list', [base]],
  ])('drops a job with %s', (_case, value) => {
    expect(normalizeJob(value)).toBeUndefined()
  })

  it('applies the defaults and drops unknown enumerations', () => {
    const job = normalizeJob(
      { ...base, type: 'temporary', experienceLevel: 'wizard', studioType: 'Garage', platforms: ['PC', 'Amiga', 3], gameGenres: ['RPG', 'Cozy'] },
      () => NOW,
    )
    expect(job).toEqual({
      ...base,
      remote: false,
      requirements: [],
      technologies: [],
      tags: [],
      type: 'full-time',
      postedDate: NOW.toISOString(),
      platforms: ['PC'],
      gameGenres: ['RPG'],
    })
  })

  it.each<[unknown, unknown]>([
    ['€50k', '€50k'],
    ['   ', undefined],
    [{ min: 50000, max: 70000, currency: 'EUR', frequency: 'yearly' }, { min: 50000, max: 70000, currency: 'EUR', frequency: 'yearly' }],
    [{ min: 50000, frequency: 'weekly' }, undefined],
    [{ min: 1, max: 2, frequency: 'weekly' }, { min: 1, max: 2 }],
  ])('reads salary %j as %j', (salary, expected) => {
    expect(normalizeJob({ ...base, salary })?.salary).toEqual(expected)
  })

  it('keeps enrichment only with a summary, each list cut to four', () => {
    const five = ['a', 'b', 'c', 'd', 'e']
    const job = normalizeJob({ ...base, enrichment: { summary: 'Hiring fast', hiringSignals: five, provider: 'mystery' } })
    expect(job?.enrichment).toEqual({ summary: 'Hiring fast', hiringSignals: ['a', 'b', 'c', 'd'], interviewFocusAreas: [], candidatePitchAngles: [], provider: undefined, model: undefined, updatedAt: undefined })
    expect(normalizeJob({ ...base, enrichment: { summary: ' ' } })?.enrichment).toBeUndefined()
  })

  it('keeps a match score between 0 and 100 and a complete breakdown', () => {
    expect(normalizeJob({ ...base, matchScore: 82, breakdown: { skills: 90, experience: 70, location: 100 } })).toMatchObject({
      matchScore: 82,
      matchBreakdown: { skills: 90, experience: 70, location: 100 },
    })
    expect(normalizeJob({ ...base, matchScore: 140, breakdown: { skills: 90 } })).not.toHaveProperty('matchScore')
  })

  it('reads a posted date the API client revived as a date', () => {
    expect(normalizeJob({ ...base, postedDate: new Date('2026-01-10T08:00:00Z') })?.postedDate).toBe('2026-01-10T08:00:00.000Z')
    expect(normalizeJob({ ...base, postedDate: new Date('nope') }, () => NOW)?.postedDate).toBe(NOW.toISOString())
  })

  it.each([
    ['https://boards.example/jobs/1', true],
    ['HTTP://boards.example/jobs/1', true],
    ['javascript:alert(1)', false],
    ['data:text/html,<script>alert(1)</script>', false],
    ['//evil.example/x', false],
    ['https://boards.example/a b', false],
  ])('keeps the link %s only when it is a web address', (link, kept) => {
    const job = normalizeJob({ ...base, url: link, applicationUrl: link, companyLogo: link })!
    const expected = kept ? link : undefined
    expect([job.url, job.applicationUrl, job.companyLogo]).toEqual([expected, expected, expected])
    const studio = normalizeStudio({ id: 's', name: 'Lumen', website: link, logo: link })!
    expect([studio.website, studio.logo]).toEqual([expected, expected])
  })

  it('keeps the good members of a list', () => {
    expect(normalizeJobs([base, { id: 'x' }, null]).map((job) => job.id)).toEqual(['j1'])
    expect(normalizeJobs({ jobs: [base] })).toEqual([])
  })
})

describe('option labels', () => {
  const t = englishTranslate()
  const labels = jobLabels(t)

  it.each([
    ['Battle Royale', 'battleRoyale'],
    ['Card Game', 'cardGame'],
    ['VR/AR', 'vrAr'],
    ['AI/Tech', 'aiTech'],
    ['Mid-size', 'midSize'],
    ['PlayStation', 'playStation'],
    ['MMORPG', 'mmorpg'],
  ])('%s is keyed %s', (value, key) => {
    expect(optionKey(value)).toBe(key)
  })

  it.each([
    [labels.experience, 'all', 'All'],
    [labels.experience, 'senior', 'Senior'],
    [labels.studioType, 'all', 'All Types'],
    [labels.studioType, 'VR/AR', 'VR/AR'],
    [labels.platform, 'all', 'All Platforms'],
    [labels.genre, 'Battle Royale', 'Battle Royale'],
    [labels.genre, '  Cozy ', 'Cozy'],
    [labels.platform, '', ''],
  ])('labels a value (%#)', (label, value, text) => {
    expect(label(value)).toBe(text)
  })
})
