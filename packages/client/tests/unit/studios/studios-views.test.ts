import { afterEach, describe, expect, it, vi } from 'vitest'
import StudioAnalyticsView from '~/views/studios/StudioAnalyticsView.vue'
import StudioDetailView from '~/views/studios/StudioDetailView.vue'
import StudiosIndexView from '~/views/studios/StudiosIndexView.vue'
import { STUDIO_SEARCH_DELAY_MS } from '~/views/studios/studio-filters'
import { mountView, settle, toastMessages, useViewTests } from '../helpers/mount-view'

const studios = Array.from({ length: 30 }, (_, i) => ({
  id: `s${i + 1}`,
  name: `Studio ${i + 1}`,
  location: i === 0 ? '' : 'Lyon',
  type: i % 2 ? 'AAA' : 'Indie',
  size: '50-199',
  remoteWork: i < 4,
  website: 'https://studio.example',
  culture: { values: ['Craft'], workStyle: 'Small strike teams' },
  technologies: ['Unreal'],
}))

const api = useViewTests(() => {
  return {
    'GET /api/studios': { body: { studios } },
    'GET /api/studios/s2': { body: studios[1] },
    'GET /api/studios/analytics': { body: { totalStudios: 30, remoteWorkStudios: 4, byType: { AAA: 15, Indie: 15 }, bySize: { '50-199': 30 }, topTechnologies: [{ name: 'Unreal', count: 30 }] } },
  }
})
afterEach(() => vi.useRealTimers())

const directory = (url = '/studios') => mountView(StudiosIndexView, '/studios', url)
const cards = (wrapper: Awaited<ReturnType<typeof directory>>['wrapper']) => wrapper.findAll('[data-studio-card]')

describe('StudiosIndexView', () => {
  it('lists twelve studios at a time until all are shown', async () => {
    const { wrapper } = await directory()
    expect(cards(wrapper)).toHaveLength(12)
    expect(wrapper.find('[data-studio-card="s1"]').text()).toContain('Unknown location')
    for (const count of [24, 30]) {
      await wrapper.find('button[aria-label="Load more studio results"]').trigger('click')
      await settle()
      expect(cards(wrapper)).toHaveLength(count)
    }
    expect(wrapper.find('button[aria-label="Load more studio results"]').exists()).toBe(false)
  })

  it('filters on the search text only after a pause, and starts again from twelve', async () => {
    const { wrapper } = await directory()
    await wrapper.find('button[aria-label="Load more studio results"]').trigger('click')
    await settle()
    vi.useFakeTimers()
    await wrapper.find('#studios-search').setValue('studio 1')
    await vi.advanceTimersByTimeAsync(100)
    expect(cards(wrapper)).toHaveLength(24)
    await vi.advanceTimersByTimeAsync(100)
    // "Studio 1" and "Studio 10"… "Studio 19".
    expect(cards(wrapper)).toHaveLength(11)
    await wrapper.find('#studios-search').setValue('')
    await vi.advanceTimersByTimeAsync(STUDIO_SEARCH_DELAY_MS)
    expect(cards(wrapper)).toHaveLength(12)
  })

  it('opens the preview from the address and says when the studio is not loaded', async () => {
    const { wrapper, router } = await directory('/studios?studio=nowhere&tab=x')
    expect(wrapper.find('#studio-preview-title').text()).toBe('Studio Not Available')
    await wrapper.find('button[aria-label="Close studio preview dialog"]').trigger('click')
    await settle()
    expect(router.currentRoute.value.query).toEqual({ tab: 'x' })
  })

  it('writes the previewed studio into the address and removes only that key on close', async () => {
    const { wrapper, router } = await directory('/studios?tab=x')
    await wrapper.find('button[aria-label="Preview studio profile for Studio 2"]').trigger('click')
    await settle()
    expect(router.currentRoute.value.query).toEqual({ tab: 'x', studio: 's2' })
    expect(wrapper.find('#studio-preview-title').text()).toBe('Studio 2')
    await wrapper.find('button[aria-label="Close studio preview dialog"]').trigger('click')
    await settle()
    expect(router.currentRoute.value.query).toEqual({ tab: 'x' })
  })

  it('opens the full profile from the preview without returning to the directory', async () => {
    const { wrapper, router } = await directory('/studios?studio=s2')
    await wrapper.find('button[aria-label="Open full studio profile for Studio 2"]').trigger('click')
    await settle()
    expect(router.currentRoute.value.fullPath).toBe('/studios/s2')
  })

  it('shows the failure with a retry and a toast', async () => {
    api.routes['GET /api/studios'] = { status: 500, body: { message: 'index rebuilding' } }
    const { wrapper } = await directory()
    expect(wrapper.find('[role="alert"]').text()).toContain('Studio directory unavailable')
    expect(toastMessages()).toEqual(['error: Failed to search studios'])
    api.routes['GET /api/studios'] = { body: studios.slice(0, 2) }
    await wrapper.find('button[aria-label="Retry loading studios"]').trigger('click')
    await settle()
    expect(cards(wrapper)).toHaveLength(2)
  })
})

describe('StudioDetailView', () => {
  const detail = (id: string) => mountView(StudioDetailView, '/studios/:id', `/studios/${id}`)

  it('shows the profile with its culture and a safe website link', async () => {
    const { wrapper } = await detail('s2')
    expect(wrapper.find('h1').text()).toBe('Studio 2')
    expect(wrapper.text()).toContain('Small strike teams')
    expect(wrapper.text()).toContain('Technologies Used')
    expect(wrapper.text()).not.toContain('Interview Process')
    expect(wrapper.find('a[aria-label="Open website for Studio 2"]').attributes('rel')).toBe('noopener noreferrer')
  })

  it('shows an unknown id as unavailable, with the way back to the directory', async () => {
    const { wrapper } = await detail('s404')
    expect(wrapper.find('[role="alert"]').exists()).toBe(false)
    expect(toastMessages()).toEqual([])
    expect(wrapper.text()).toContain('Studio unavailable')
    expect(wrapper.get('a[aria-label="Return to the studio directory"]').attributes('href')).toBe('/studios')
    expect(wrapper.find('button[aria-label="Start interview practice for this studio"]').exists()).toBe(false)
  })
})

describe('StudioAnalyticsView', () => {
  it('shows the overview and the sections', async () => {
    const { wrapper } = await mountView(StudioAnalyticsView, '/studios/analytics', '/studios/analytics')
    expect(wrapper.text()).toContain('13%')
    expect(wrapper.text()).toContain('50% of total')
    expect(wrapper.find('[data-analytics="remote"]').text()).toContain('On-site Only')
  })

  it('shows the failure with a retry', async () => {
    api.routes['GET /api/studios/analytics'] = { status: 500, body: { message: 'analytics unavailable' } }
    const { wrapper } = await mountView(StudioAnalyticsView, '/studios/analytics', '/studios/analytics')
    expect(wrapper.find('[role="alert"]').text()).toContain('analytics unavailable')
    expect(wrapper.find('button[aria-label="Retry loading studio analytics"]').exists()).toBe(true)
  })
})
