import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { clearSharedState } from '~/core/state/shared-state'
import { applyToJob, fetchRecommendations, fetchSavedJobs, getJob, loadCatalogue, refreshJobs, saveJob, searchJobs, unsaveJob, useJobsStore } from '~/views/jobs/jobs-store'
import { installFakeApi, useEnglish, type FakeApi } from '../helpers/fake-api'

const job = (id: string) => ({ id, title: `Role ${id}`, company: 'Lumen', location: 'Lyon', postedDate: '2026-01-10' })

let api: FakeApi
beforeAll(useEnglish)
beforeEach(() => {
  clearSharedState()
  api = installFakeApi({
    'GET /api/jobs': { body: { jobs: [job('a'), job('b')] } },
    'GET /api/jobs/saved': { body: [{ job: job('a'), savedAt: 'x' }] },
    'POST /api/jobs/save': { body: { ok: true } },
    'DELETE /api/jobs/save/a%2Fb': { body: { ok: true } },
    'GET /api/jobs/applications': { body: [{ job: job('b'), notes: '' }] },
    'POST /api/jobs/apply': { status: 201, body: { id: 'app1' } },
    'POST /api/jobs/refresh': { body: { added: 1, sources: [] } },
    'GET /api/jobs/recommendations': { body: { recommendations: [{ ...job('c'), matchScore: 91 }] } },
    'GET /api/jobs/a': { body: job('a') },
  })
})

describe('jobs store', () => {
  it('reads a bare list and a wrapped one alike', async () => {
    const wrapped = await searchJobs()
    api.routes['GET /api/jobs'] = { body: [job('a'), job('b')] }
    expect(await searchJobs()).toEqual(wrapped)
    expect(useJobsStore().jobs.value.map((j) => j.id)).toEqual(['a', 'b'])
  })

  it('sends the stored query record and keeps it for the next search', async () => {
    await searchJobs({ search: 'unity', remote: true })
    await searchJobs()
    expect(api.sent).toEqual(['GET /api/jobs?search=unity&remote=true', 'GET /api/jobs?search=unity&remote=true'])
  })

  it.each([
    ['a list of records holding a job', [{ job: job('a') }, { job: { id: 'no-title' } }], ['a']],
    ['a member without a job', [{ job: job('a') }, { id: 'b' }], []],
    ['a record', { saved: [] }, []],
  ])('reads saved jobs from %s', async (_case, body, ids) => {
    api.routes['GET /api/jobs/saved'] = { body }
    expect((await fetchSavedJobs()).map((j) => j.id)).toEqual(ids)
  })

  it('re-reads its list after each write', async () => {
    await saveJob('a')
    await unsaveJob('a/b')
    await applyToJob('b', '')
    await refreshJobs()
    expect(api.sent).toEqual([
      'POST /api/jobs/save',
      'GET /api/jobs/saved',
      'DELETE /api/jobs/save/a%2Fb',
      'GET /api/jobs/saved',
      'POST /api/jobs/apply',
      'GET /api/jobs/applications',
      'POST /api/jobs/refresh',
      'GET /api/jobs',
    ])
    expect(api.bodies[0]).toEqual({ jobId: 'a' })
    expect(api.bodies[4]).toEqual({ jobId: 'b', notes: '' })
    expect(useJobsStore().applications.value.map((j) => j.id)).toEqual(['b'])
  })

  it('keeps the match score of recommendations', async () => {
    expect((await fetchRecommendations())[0]).toMatchObject({ id: 'c', matchScore: 91 })
  })

  it('reads an unknown job as none, and a failing one as an error', async () => {
    expect(await getJob('a')).toMatchObject({ id: 'a' })
    expect(await getJob('gone')).toBeUndefined()
    api.routes['GET /api/jobs/a'] = { status: 500, body: { message: 'disk full' } }
    await expect(getJob('a')).rejects.toThrow('Failed to fetch job')
  })

  it.each([
    ['search', () => searchJobs(), 'GET /api/jobs', 'Failed to search jobs'],
    ['save', () => saveJob('a'), 'POST /api/jobs/save', 'Failed to save job'],
    ['apply', () => applyToJob('a', 'n'), 'POST /api/jobs/apply', 'Failed to apply to job'],
  ])('%s fails with its own text and leaves the loading flag off', async (_name, run, route, message) => {
    api.routes[route] = { status: 400, body: { message: 'jobId is required' } }
    await expect(run()).rejects.toThrow(message)
    expect(useJobsStore().loading.value).toBe(false)
  })

  it("a refresh fails with the server's word, or its own text without one", async () => {
    api.routes['POST /api/jobs/refresh'] = { status: 503, body: { message: 'No job source could be read: Lever company "nordic" could not be reached' } }
    await expect(refreshJobs()).rejects.toThrow('No job source could be read: Lever company "nordic" could not be reached')
    api.routes['POST /api/jobs/refresh'] = { status: 500, body: {} }
    await expect(refreshJobs()).rejects.toThrow('Failed to refresh jobs')
    expect(useJobsStore().loading.value).toBe(false)
  })

  it('fails on an answer that carries an error member', async () => {
    api.routes['GET /api/jobs'] = { body: { error: 'index rebuilding', jobs: [] } }
    await expect(searchJobs()).rejects.toThrow('Failed to search jobs')
  })

  describe('the catalogue for the board', () => {
    const reads = () => api.sent.filter((call) => call.startsWith('GET /api/jobs?') || call === 'GET /api/jobs').length
    beforeEach(() => {
      vi.useFakeTimers({ toFake: ['Date'] })
      vi.setSystemTime(new Date('2026-03-01T10:00:00Z'))
    })
    afterEach(() => vi.useRealTimers())

    it('is read once, then taken from memory until a minute has passed', async () => {
      await loadCatalogue()
      vi.setSystemTime(new Date('2026-03-01T10:00:59Z'))
      expect((await loadCatalogue()).map((j) => j.id)).toEqual(['a', 'b'])
      expect(reads()).toBe(1)
      vi.setSystemTime(new Date('2026-03-01T10:01:00Z'))
      await loadCatalogue()
      expect(reads()).toBe(2)
    })

    it('counts its age from the last read, a refresh included', async () => {
      await loadCatalogue()
      vi.setSystemTime(new Date('2026-03-01T10:00:50Z'))
      await refreshJobs()
      vi.setSystemTime(new Date('2026-03-01T10:01:30Z'))
      await loadCatalogue()
      expect(reads()).toBe(2)
    })

    it('is read again after a failed read', async () => {
      api.routes['GET /api/jobs'] = { status: 500, body: {} }
      await expect(loadCatalogue()).rejects.toThrow('Failed to search jobs')
      api.routes['GET /api/jobs'] = { body: [job('a')] }
      expect((await loadCatalogue()).map((j) => j.id)).toEqual(['a'])
    })
  })
})
