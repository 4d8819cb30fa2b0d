import { describe, expect, it } from 'vitest'
import JobsView from '~/views/jobs/JobsView.vue'
import { emptyJobFilters, filterJobs, narrowingJobFilter } from '~/views/jobs/job-filters'
import { normalizeJobs } from '~/views/jobs/job-record'
import { mountView, settle, toastMessages, useViewTests } from '../helpers/mount-view'

function catalogue(count: number) {
  return Array.from({ length: count }, (_, i) => ({
    id: `job-${i + 1}`,
    title: i % 5 === 0 ? `Unity Developer ${i + 1}` : `Artist ${i + 1}`,
    company: i % 2 ? 'Lumen Games' : 'Nordic Forge',
    location: i % 3 ? 'Montréal, Canada' : 'Berlin, Germany',
    remote: i % 4 === 0,
    experienceLevel: i % 2 ? 'senior' : 'junior',
    studioType: i % 2 ? 'AAA' : 'Indie',
    platforms: i % 2 ? ['PC', 'Xbox'] : ['Switch'],
    gameGenres: i % 3 ? ['RPG'] : ['Battle Royale'],
    description: i === 7 ? 'Shipping a ROGUELIKE on consoles' : 'Build worlds',
    postedDate: '2026-01-10T00:00:00Z',
  }))
}

describe('job filtering', () => {
  const jobs = normalizeJobs(catalogue(25))
  const ids = (search: string, fields: object = {}) => filterJobs(jobs, search, { ...emptyJobFilters(), ...fields }).map((job) => job.id)

  it.each<[string, string, object, number]>([
    ['nothing set', '', {}, 25],
    ['title text, any case', 'unity', {}, 5],
    ['description text', 'roguelike', {}, 1],
    ['company text', 'NORDIC', {}, 13],
    ['untrimmed text', ' unity', {}, 0],
    ['location', '', { location: 'berlin' }, 9],
    ['remote', '', { remote: true }, 7],
    ['experience', '', { experienceLevel: 'senior' }, 12],
    ['studio type', '', { studioType: 'Indie' }, 13],
    ['platform', '', { platform: 'Xbox' }, 12],
    ['genre', '', { genre: 'Battle Royale' }, 9],
    ['everything together', 'artist', { location: 'canada', platform: 'PC', genre: 'RPG', experienceLevel: 'senior' }, 7],
  ])('%s', (_case, search, fields, count) => {
    expect(ids(search, fields)).toHaveLength(count)
  })

  it('does not match across the end of one field and the start of the next', () => {
    expect(ids('games build')).toEqual([])
  })

  it('while typing, answers as a fresh filter would: narrowing, backspacing, new filters, new catalogue', () => {
    const narrowing = narrowingJobFilter()
    const reloaded = normalizeJobs(catalogue(25))
    const steps: [typeof jobs, string, object][] = [
      [jobs, 'u', {}],
      [jobs, 'un', {}],
      [jobs, 'unity', {}],
      [jobs, 'unit', {}],
      [jobs, 'a', {}],
      [jobs, 'ar', { location: 'berlin' }],
      [jobs, 'art', {}],
      [jobs, 'artist 1', { remote: true }],
      [reloaded, 'artist 1', { remote: true }],
      [reloaded, 'artist 12', { remote: true }],
      [reloaded, 'rogue', {}],
      // Answers kept for earlier queries never outlive their catalogue and filters.
      [jobs, 'unit', {}],
      [jobs, 'unity', { remote: true }],
      [jobs, 'unit', { remote: true }],
      [jobs, 'unit', {}],
      // Typing in the location field narrows too, and only while the other filters stay.
      [jobs, '', { location: 'm' }],
      [jobs, '', { location: 'mon' }],
      [jobs, '', { location: 'mon', remote: true }],
      [jobs, '', { location: 'mont', remote: true }],
      [jobs, '', { location: 'mont' }],
      [jobs, '', { location: 'b' }],
      [jobs, 'artist', { location: 'berlin' }],
      [jobs, 'artist', { location: 'ber' }],
    ]
    for (const [list, search, fields] of steps) {
      const filters = { ...emptyJobFilters(), ...fields }
      expect(narrowing(list, search, filters), `"${search}" ${JSON.stringify(fields)}`).toEqual(filterJobs(list, search, filters))
    }
  })

  it('gives back the very same list for a search asked again, so the board has nothing to draw', () => {
    const narrowing = narrowingJobFilter()
    const filters = emptyJobFilters()
    const first = narrowing(jobs, 'unit', filters)
    narrowing(jobs, 'unity', filters)
    expect(narrowing(jobs, 'unit', { ...filters })).toBe(first)
  })
})

const api = useViewTests(() => {
  return {
    'GET /api/jobs': { body: { jobs: catalogue(25) } },
    'GET /api/jobs/recommendations': { body: { recommendations: [] } },
    'POST /api/gamification/award-xp': { body: { data: { reason: 'pipeline_job_search', awarded: true, amount: 15, xp: 15 } } },
    'GET /api/gamification/progress': { body: { data: { xp: 15 } } },
    'POST /api/jobs/refresh': { body: { added: 0 } },
  }
})

const board = () => mountView(JobsView, '/jobs', '/jobs')

async function type(wrapper: Awaited<ReturnType<typeof board>>['wrapper'], selector: string, value: string): Promise<void> {
  await wrapper.find(selector).setValue(value)
  await settle()
}

describe('JobsView', () => {
  it('pages the catalogue twelve at a time and clamps to the last page when filters narrow it', async () => {
    const { wrapper } = await board()
    expect(wrapper.findAll('[data-job-card]')).toHaveLength(12)
    expect(wrapper.text()).toContain('Showing 1-12 of 25 jobs')
    await wrapper.find('button[aria-label="Go to job page 3"]').trigger('click')
    await settle()
    expect(wrapper.findAll('[data-job-card]')).toHaveLength(1)
    expect(wrapper.text()).toContain('Showing 25-25 of 25 jobs')
    await type(wrapper, 'input[type="search"]', 'unity')
    expect(wrapper.findAll('[data-job-card]')).toHaveLength(5)
    // One page left: the pager and its summary are gone.
    expect(wrapper.find('[aria-label="Job pagination"]').exists()).toBe(false)
  })

  it('moves back to page 1 when a filter changes', async () => {
    const { wrapper } = await board()
    await wrapper.find('button[aria-label="Go to job page 2"]').trigger('click')
    await settle()
    await wrapper.find('#jobs-filter-location').setValue('canada')
    await settle()
    expect(wrapper.find('[aria-current="page"]').text()).toBe('1')
    expect(wrapper.text()).toContain('Showing 1-12 of 16 jobs')
    await wrapper.find('#jobs-filter-remote').setValue(true)
    await settle()
    expect(wrapper.text()).toContain('2 active')
  })

  it('shows the no-match state and clears back to the whole catalogue', async () => {
    const { wrapper } = await board()
    await type(wrapper, 'input[type="search"]', 'nothing like this')
    expect(wrapper.text()).toContain('No jobs match your filters')
    await wrapper.find('button[aria-label="Clear all job filters"]').trigger('click')
    await settle()
    expect(wrapper.findAll('[data-job-card]')).toHaveLength(12)
  })

  it('awards the search once per session, and only for a search with criteria', async () => {
    const { wrapper } = await board()
    const search = wrapper.find('button[aria-label="Run job search"]')
    await search.trigger('click')
    await settle()
    expect(api.sent).not.toContain('POST /api/gamification/award-xp')
    await type(wrapper, 'input[type="search"]', 'unity')
    await search.trigger('click')
    await settle()
    await search.trigger('click')
    await settle()
    expect(api.sent.filter((call) => call === 'POST /api/gamification/award-xp')).toHaveLength(1)
    expect(toastMessages()).toEqual(['success: Search progress recorded (+15 XP)'])
  })

  it('shows no XP when the server already granted the search today', async () => {
    api.routes['POST /api/gamification/award-xp'] = { body: { data: { reason: 'pipeline_job_search', awarded: false, amount: 0, xp: 15 } } }
    const { wrapper } = await board()
    await type(wrapper, 'input[type="search"]', 'unity')
    await wrapper.find('button[aria-label="Run job search"]').trigger('click')
    await settle()
    expect(api.sent).toContain('POST /api/gamification/award-xp')
    expect(toastMessages()).toEqual([])
  })

  it('searches with the Enter key', async () => {
    const { wrapper } = await board()
    await type(wrapper, 'input[type="search"]', 'artist')
    await wrapper.find('input[type="search"]').trigger('keydown', { key: 'Enter' })
    await settle()
    expect(api.sent).toContain('POST /api/gamification/award-xp')
  })

  it('refreshes the feed, searches again and names the sources it could not read in one toast', async () => {
    api.routes['POST /api/jobs/refresh'] = {
      body: {
        sources: [
          { type: 'greenhouse', company: 'Lumen Games', status: 'ok', fetched: 20 },
          { type: 'lever', company: 'Nordic Forge', status: 'error', fetched: 0, error: 'Lever company "nordic" could not be reached' },
        ],
        fetched: 20,
        message: 'Fetched 20 jobs from 1 of 2 sources: 20 new, 0 updated.',
      },
    }
    const { wrapper } = await board()
    await wrapper.find('button[aria-label="Refresh job feed"]').trigger('click')
    await settle()
    expect(api.sent.filter((call) => call.startsWith('POST'))).toEqual(['POST /api/jobs/refresh', 'POST /api/gamification/award-xp'])
    expect(api.sent.filter((call) => call === 'GET /api/jobs')).toHaveLength(2)
    expect(toastMessages()).toEqual(['warning: Jobs refreshed, but these sources could not be read: Nordic Forge'])
  })

  const READ = { sources: [{ type: 'greenhouse', status: 'ok', fetched: 3 }], fetched: 3, message: 'Fetched 3 jobs from 1 of 1 sources: 3 new, 0 updated.' }
  const NO_SOURCES = { sources: [], fetched: 0, message: 'No job sources are configured.' }
  const NOTHING_READ = { sources: [{ type: 'greenhouse', status: 'ok', fetched: 0 }], fetched: 0, message: 'Fetched 0 jobs from 1 of 1 sources: 0 new, 0 updated.' }
  it.each([
    ['jobs read and XP granted', READ, true, ['success: Search progress recorded (+15 XP)'], true],
    ['jobs read, XP already granted today', READ, false, ['info: Fetched 3 jobs from 1 of 1 sources: 3 new, 0 updated.'], true],
    ['no source configured', NO_SOURCES, true, ['info: No job sources are configured.'], false],
    ['nothing read', NOTHING_READ, true, ['info: Fetched 0 jobs from 1 of 1 sources: 0 new, 0 updated.'], false],
  ])('after a refresh with %s it says so truthfully', async (_case, answer, granted, toasts, asksXp) => {
    api.routes['POST /api/jobs/refresh'] = { body: answer }
    api.routes['POST /api/gamification/award-xp'] = { body: { data: { reason: 'pipeline_job_search', awarded: granted, amount: granted ? 15 : 0 } } }
    const { wrapper } = await board()
    await wrapper.find('button[aria-label="Refresh job feed"]').trigger('click')
    await settle()
    expect(toastMessages()).toEqual(toasts)
    expect(api.sent.includes('POST /api/gamification/award-xp')).toBe(asksXp)
  })

  it("shows the server's word when no source could be read, without leaving the board", async () => {
    api.routes['POST /api/jobs/refresh'] = { status: 503, body: { message: 'No job source could be read: Greenhouse board "lumen" could not be reached' } }
    const { wrapper } = await board()
    await wrapper.find('button[aria-label="Refresh job feed"]').trigger('click')
    await settle()
    expect(toastMessages()).toEqual(['error: No job source could be read: Greenhouse board "lumen" could not be reached'])
    expect(wrapper.find('button[aria-label="Refresh job feed"]').attributes('disabled')).toBeUndefined()
    expect(wrapper.findAll('[data-job-card]')).toHaveLength(12)
  })

  it('stops the AI match without a resume and sends nothing', async () => {
    api.routes['GET /api/resumes'] = { body: [] }
    const { wrapper } = await board()
    await wrapper.find('button[aria-label="Match jobs to your primary resume with AI"]').trigger('click')
    await settle()
    expect(toastMessages()).toEqual(['error: Create a resume before running AI job matching.'])
    expect(api.sent).not.toContain('POST /api/ai/match-jobs')
  })

  it('matches against the first resume and re-reads the recommendations', async () => {
    api.routes['GET /api/resumes'] = { body: [{ id: 'r1' }, { id: 'r2' }] }
    api.routes['POST /api/ai/match-jobs'] = { body: { matched: 25 } }
    const { wrapper } = await board()
    api.routes['GET /api/jobs/recommendations'] = { body: { recommendations: [{ ...catalogue(1)[0], matchScore: 88 }] } }
    await wrapper.find('button[aria-label="Match jobs to your primary resume with AI"]').trigger('click')
    await settle()
    expect(api.bodies[api.sent.indexOf('POST /api/ai/match-jobs')]).toEqual({ resumeId: 'r1' })
    expect(toastMessages()).toEqual(['success: AI job matching complete. Recommendations updated.'])
    const recommended = wrapper.find('[data-jobs="recommendations"]')
    expect(recommended.text()).toContain('Recommended for you')
    expect(recommended.find('[aria-label="Overall match score: 88 percent"]').exists()).toBe(true)
  })

  it('offers the settings and a refresh when the catalogue is empty', async () => {
    api.routes['GET /api/jobs'] = { body: { jobs: [] } }
    const { wrapper } = await board()
    expect(wrapper.text()).toContain('No jobs loaded yet')
    expect(wrapper.find('a[aria-label="Open Settings to configure job providers"]').attributes('href')).toBe('/settings?section=jobIntelligence')
    expect(wrapper.find('input[type="search"]').exists()).toBe(false)
  })

  it('shows the load failure with a retry that loads again', async () => {
    api.routes['GET /api/jobs'] = { status: 500, body: { message: 'db locked' } }
    const { wrapper } = await board()
    expect(wrapper.find('[role="alert"]').text()).toContain('Failed to search jobs')
    api.routes['GET /api/jobs'] = { body: { jobs: catalogue(3) } }
    await wrapper.find('button[aria-label="Retry loading the job board"]').trigger('click')
    await settle()
    expect(wrapper.findAll('[data-job-card]')).toHaveLength(3)
  })
})
