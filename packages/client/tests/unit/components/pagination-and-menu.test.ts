import { afterEach, describe, expect, it } from 'vitest'
import { nextTick, ref } from 'vue'
import AppExportMenu from '~/core/components/AppExportMenu.vue'
import AppPagination from '~/core/components/AppPagination.vue'
import EmptyState from '~/core/components/EmptyState.vue'
import ListPager from '~/core/components/ListPager.vue'
import UiRadialMeter from '~/core/components/UiRadialMeter.vue'
import { cleanPageNumbers, pagerTextKeys, pageWindow, paginateList } from '~/core/components/pagination'
import { mountWithApp } from '../helpers/mount'

afterEach(() => {
  document.body.innerHTML = ''
})

describe('paginateList', () => {
  it('pages 25 items at 12 a page and follows a shrinking list', async () => {
    const items = ref(Array.from({ length: 25 }, (_, index) => index + 1))
    const pages = paginateList(items, 12)
    expect(pages.totalPages.value).toBe(3)
    pages.goToPage(3)
    expect(pages.items.value).toEqual([25])
    expect([pages.rangeStart.value, pages.rangeEnd.value]).toEqual([25, 25])
    items.value = items.value.slice(0, 11)
    await nextTick()
    expect([pages.currentPage.value, pages.totalPages.value]).toEqual([1, 1])
    items.value = []
    await nextTick()
    expect([pages.currentPage.value, pages.totalPages.value, pages.rangeStart.value, pages.rangeEnd.value]).toEqual([1, 1, 0, 0])
  })

  it('clamps moves and returns to page 1 when a reset source changes', async () => {
    const filter = ref('a')
    const pages = paginateList(ref([1, 2, 3, 4, 5]), 2.7, [filter])
    pages.goToPage(99)
    expect(pages.currentPage.value).toBe(3)
    pages.goToNextPage()
    expect(pages.currentPage.value).toBe(3)
    filter.value = 'b'
    await nextTick()
    expect(pages.currentPage.value).toBe(1)
    pages.goToPreviousPage()
    expect(pages.currentPage.value).toBe(1)
  })

  it('cleans page numbers', () => {
    expect(cleanPageNumbers([3, 1, 3, 9, 2.5, 0], 5)).toEqual([3, 1])
  })
})

describe('pageWindow', () => {
  it.each<[number, number, number[]]>([
    [1, 1, [1]],
    [1, 3, [1, 2, 3]],
    [1, 834, [1, 2, 3, 834]],
    [400, 834, [1, 398, 399, 400, 401, 402, 834]],
    [834, 834, [1, 832, 833, 834]],
  ])('page %d of %d lists %j', (current, total, pages) => {
    expect(pageWindow(current, total)).toEqual(pages)
  })
})

describe('AppPagination', () => {
  const base = { summary: 'Showing', navigationAria: 'Pages', previousAria: 'Previous', nextAria: 'Next', pageAria: (page: number) => `Page ${page}` }

  it('renders nothing with one page', () => {
    const wrapper = mountWithApp(AppPagination, { props: { ...base, currentPage: 1, totalPages: 1, pageNumbers: [1] } })
    expect(wrapper.find('[role="group"]').exists()).toBe(false)
  })

  it('wraps ArrowRight from the last listed page to the first and keeps one tab stop', async () => {
    const wrapper = mountWithApp(AppPagination, { props: { ...base, currentPage: 1, totalPages: 5, pageNumbers: [3, 1, 3, 9] } })
    const pageButtons = wrapper.findAll('[data-page]')
    expect(pageButtons.map((button) => button.text())).toEqual(['3', '1'])
    expect(pageButtons.map((button) => button.attributes('tabindex'))).toEqual(['-1', '0'])
    await wrapper.get('[data-page="1"]').trigger('keydown', { key: 'ArrowRight' })
    await wrapper.get('[data-page="1"]').trigger('keydown', { key: 'Home' })
    expect(wrapper.emitted('update:currentPage')).toEqual([[3], [3]])
  })

  it('lets Tab reach previous, the current page and next, in that order', () => {
    const wrapper = mountWithApp(AppPagination, { props: { ...base, currentPage: 2, totalPages: 3, pageNumbers: [1, 2, 3] } })
    const stops = wrapper.findAll('button').filter((button) => !button.attributes('disabled') && button.attributes('tabindex') !== '-1')
    expect(stops.map((button) => button.attributes('aria-label'))).toEqual(['Previous', 'Page 2', 'Next'])
  })

  it('ignores choosing the current page', async () => {
    const wrapper = mountWithApp(AppPagination, { props: { ...base, currentPage: 2, totalPages: 3, pageNumbers: [1, 2, 3] } })
    await wrapper.get('[data-page="2"]').trigger('click')
    await wrapper.get('[aria-label="Next"]').trigger('click')
    expect(wrapper.emitted('update:currentPage')).toEqual([[3]])
  })
})

describe('ListPager', () => {
  const keys = pagerTextKeys('interviewHub.jobPanel')

  it('windows a long list, formats its figures and reports only real page changes', async () => {
    const pages = paginateList(ref(Array.from({ length: 1200 }, (_, index) => index)), 1)
    const wrapper = mountWithApp(ListPager, { props: { pages, textKeys: keys, windowed: true } })
    expect(wrapper.text()).toContain('Showing 1-1 of 1,200 jobs')
    expect(wrapper.findAll('[data-page]').map((button) => button.text())).toEqual(['1', '2', '3', '1200'])
    expect(wrapper.get('[data-page="1200"]').attributes('aria-label')).toBe('Jobs page 1,200')
    await wrapper.get('[data-page="3"]').trigger('click')
    await wrapper.get('[data-page="3"]').trigger('click')
    expect(pages.currentPage.value).toBe(3)
    expect(wrapper.emitted('paged')).toEqual([[3]])
    expect(wrapper.findAll('[data-page]').map((button) => button.text())).toEqual(['1', '2', '3', '4', '5', '1200'])
  })

  it.each([
    [false, ''],
    [true, 'Showing 1-2 of 2 jobs'],
  ])('on one page with summaryOnOnePage %s shows %j and no pager', (summaryOnOnePage, text) => {
    const wrapper = mountWithApp(ListPager, { props: { pages: paginateList(ref(['a', 'b']), 12), textKeys: keys, summaryOnOnePage } })
    expect(wrapper.text()).toBe(text)
    expect(wrapper.find('[role="group"]').exists()).toBe(false)
  })
})

describe('AppExportMenu', () => {
  it('opens with ArrowUp on DOCX, chooses PDF and returns focus to the trigger', async () => {
    const wrapper = mountWithApp(AppExportMenu, { props: { buttonLabel: 'Export', buttonAriaLabel: 'Export resume' } })
    const trigger = wrapper.get('button[aria-haspopup="menu"]')
    await trigger.trigger('keydown', { key: 'ArrowUp' })
    await nextTick()
    const items = wrapper.findAll('[role="menuitem"]')
    expect(document.activeElement).toBe(items[1]!.element)
    expect(items[1]!.attributes('aria-label')).toBe('Export DOCX')
    await items[1]!.trigger('keydown', { key: 'ArrowDown' })
    expect(document.activeElement).toBe(items[0]!.element)
    await items[0]!.trigger('keydown', { key: 'Enter' })
    expect(wrapper.emitted('export')).toEqual([['pdf']])
    expect(trigger.attributes('aria-expanded')).toBe('false')
    expect(document.activeElement).toBe(trigger.element)
  })

  it('opens nothing when disabled', async () => {
    const wrapper = mountWithApp(AppExportMenu, { props: { buttonLabel: 'Export', buttonAriaLabel: 'Export', disabled: true } })
    await wrapper.get('button[aria-haspopup="menu"]').trigger('keydown', { key: 'ArrowDown' })
    expect(wrapper.get('button[aria-haspopup="menu"]').attributes('aria-expanded')).toBe('false')
  })

  it('closes on Escape anywhere and on a press outside', async () => {
    const wrapper = mountWithApp(AppExportMenu, { props: { buttonLabel: 'Export', buttonAriaLabel: 'Export' } })
    const trigger = wrapper.get('button[aria-haspopup="menu"]')
    await trigger.trigger('click')
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))
    await nextTick()
    expect(trigger.attributes('aria-expanded')).toBe('false')
    await trigger.trigger('click')
    document.body.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }))
    await nextTick()
    expect(trigger.attributes('aria-expanded')).toBe('false')
  })
})

describe('EmptyState and UiRadialMeter', () => {
  it('renders a button emitting cta without a link target, and no action without a label', async () => {
    const withButton = mountWithApp(EmptyState, { props: { titleKey: 'workspaceSearch.noResultsTitle', descriptionKey: 'workspaceSearch.noResultsDescription', ctaLabelKey: 'workspaceSearch.noResultsCta', ctaAriaKey: 'workspaceSearch.noResultsCtaAria' } })
    const button = withButton.get('button')
    expect(button.attributes('aria-label')).toBe('Clear workspace search query')
    await button.trigger('click')
    expect(withButton.emitted('cta')).toHaveLength(1)
    const bare = mountWithApp(EmptyState, { props: { titleKey: 'workspaceSearch.noResultsTitle', descriptionKey: 'workspaceSearch.noResultsDescription' } })
    expect(bare.find('button, a').exists()).toBe(false)
  })

  it.each<[number, number, number]>([
    [150, 100, 0],
    [50, 0, 0.5],
    [Number.NaN, 100, 1],
  ])('value %d of %d leaves %d of the ring empty', (value, max, emptyShare) => {
    const wrapper = mountWithApp(UiRadialMeter, { props: { value, max, ariaLabel: 'Readiness' } })
    const offset = Number(wrapper.get('[data-meter-fill]').attributes('stroke-dashoffset'))
    expect(offset).toBeCloseTo(2 * Math.PI * 42 * emptyShare)
  })
})
