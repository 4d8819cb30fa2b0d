import { describe, expect, it, vi } from 'vitest'
import JobsView from '~/views/jobs/JobsView.vue'
import { boardQuery, readBoardQuery } from '~/views/jobs/board-query'
import { emptyJobFilters } from '~/views/jobs/job-filters'
import { mountView, settle, useViewTests } from '../helpers/mount-view'

describe('the board state in its address', () => {
  it.each([
    ['nothing', {}, { searchText: '', filters: {}, page: 1 }],
    [
      'every field',
      { q: 'unity dev', location: 'Lyon', remote: '1', experience: 'senior', studioType: 'VR/AR', platform: 'Xbox', genre: 'Battle Royale', page: '3' },
      { searchText: 'unity dev', filters: { location: 'Lyon', remote: true, experienceLevel: 'senior', studioType: 'VR/AR', platform: 'Xbox', genre: 'Battle Royale' }, page: 3 },
    ],
    ['the first of a repeated value', { q: ['a', 'b'], page: ['2', '5'] }, { searchText: 'a', filters: {}, page: 2 }],
    [
      'unknown select values, a bad page and remote not "1"',
      { experience: 'wizard', platform: 'xbox', genre: '', remote: 'yes', page: '-2' },
      { searchText: '', filters: {}, page: 1 },
    ],
    ['a page that is not a whole number', { page: '2.5' }, { searchText: '', filters: {}, page: 1 }],
  ])('reads %s', (_case, query, expected) => {
    expect(readBoardQuery(query)).toEqual({ ...expected, filters: { ...emptyJobFilters(), ...expected.filters } })
  })

  it('writes only what differs from a fresh board, and reads back what it wrote', () => {
    const state = { searchText: ' rogue', filters: { ...emptyJobFilters(), genre: 'Card Game', remote: true }, page: 4 }
    expect(boardQuery(state)).toEqual({ q: ' rogue', genre: 'Card Game', remote: '1', page: '4' })
    expect(readBoardQuery(boardQuery(state))).toEqual(state)
    expect(boardQuery(readBoardQuery({}))).toEqual({})
  })
})

function catalogue(count: number) {
  return Array.from({ length: count }, (_, i) => ({
    id: `job-${i + 1}`,
    title: i % 2 ? `Artist ${i + 1}` : `Unity Developer ${i + 1}`,
    company: 'Lumen Games',
    location: i % 3 ? 'Montréal, Canada' : 'Berlin, Germany',
    platforms: ['PC'],
    postedDate: '2026-01-10T00:00:00Z',
  }))
}

const api = useViewTests(() => ({
  'GET /api/jobs': { body: { jobs: catalogue(60) } },
  'GET /api/jobs/recommendations': { body: { recommendations: [] } },
}))

const catalogueReads = () => api.sent.filter((call) => call === 'GET /api/jobs').length

describe('JobsView and its address', () => {
  it('opens on the search, filters and page its address names', async () => {
    const { wrapper } = await mountView(JobsView, '/jobs', '/jobs?q=unity&location=canada&platform=PC&page=2')
    expect((wrapper.find('input[type="search"]').element as HTMLInputElement).value).toBe('unity')
    expect((wrapper.find('#jobs-filter-location').element as HTMLInputElement).value).toBe('canada')
    expect((wrapper.find('#jobs-filter-platform').element as HTMLSelectElement).value).toBe('PC')
    // 20 Unity roles in Canada: page 2 of 2.
    expect(wrapper.text()).toContain('Showing 13-20 of 20 jobs')
  })

  it('writes each change into the address, the page back to 1 when the criteria change', async () => {
    const { wrapper, router } = await mountView(JobsView, '/jobs', '/jobs')
    await wrapper.find('button[aria-label="Go to job page 3"]').trigger('click')
    await settle()
    expect(router.currentRoute.value.query).toEqual({ page: '3' })
    // Changes in quick succession reach the address together once they pause.
    await wrapper.find('input[type="search"]').setValue('artist')
    await wrapper.find('#jobs-filter-remote').setValue(true)
    await vi.waitFor(() => expect(router.currentRoute.value.query).toEqual({ q: 'artist', remote: '1' }))
    expect((wrapper.find('input[type="search"]').element as HTMLInputElement).value).toBe('artist')
    await wrapper.find('button[aria-label="Clear all job filters"]').trigger('click')
    await vi.waitFor(() => expect(router.currentRoute.value.fullPath).toBe('/jobs'))
  })

  it('comes back from a job as it was left, without reading the catalogue again', async () => {
    const { wrapper, router } = await mountView(JobsView, '/jobs', '/jobs?q=unity&page=2')
    await router.push('/jobs/job-1')
    await settle()
    // A plain link back to the board, as the breadcrumb and the sidebar give.
    await router.push('/jobs')
    await settle()
    expect(router.currentRoute.value.query).toEqual({ q: 'unity', page: '2' })
    expect((wrapper.find('input[type="search"]').element as HTMLInputElement).value).toBe('unity')
    expect(wrapper.text()).toContain('Showing 13-24 of 30 jobs')
    expect(catalogueReads()).toBe(1)
  })

  it('leaving right after typing, Back still finds the board as it was left', async () => {
    const { wrapper, router } = await mountView(JobsView, '/jobs', '/jobs')
    await wrapper.find('input[type="search"]').setValue('a')
    await settle()
    expect(router.currentRoute.value.fullPath).toBe('/jobs?q=a')
    await wrapper.find('input[type="search"]').setValue('artist')
    await router.push('/jobs/job-2')
    await settle()
    router.back()
    await vi.waitFor(() => expect(router.currentRoute.value.fullPath).toBe('/jobs?q=artist'))
    await settle()
    expect((wrapper.find('input[type="search"]').element as HTMLInputElement).value).toBe('artist')
  })

  it('follows a new address while the board is open', async () => {
    const { wrapper, router } = await mountView(JobsView, '/jobs', '/jobs?q=unity')
    await router.push('/jobs?q=artist&page=3')
    await settle()
    expect((wrapper.find('input[type="search"]').element as HTMLInputElement).value).toBe('artist')
    expect(wrapper.text()).toContain('Showing 25-30 of 30 jobs')
    expect(router.currentRoute.value.query).toEqual({ q: 'artist', page: '3' })
  })
})
