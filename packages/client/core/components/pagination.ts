import { computed, ref, watch, type ComputedRef, type Ref, type WatchSource } from 'vue'

/** Whole page numbers within 1…total, first occurrence kept, in the given order. */
export function cleanPageNumbers(pageNumbers: readonly number[], totalPages: number): number[] {
  const seen = new Set<number>()
  for (const page of pageNumbers) {
    if (Number.isInteger(page) && page >= 1 && page <= totalPages) seen.add(page)
  }
  return [...seen]
}

/**
 * The first and last page and the pages within `radius` of the current one, in
 * order: a pager over hundreds of pages stays short (and quick to draw).
 */
export function pageWindow(currentPage: number, totalPages: number, radius = 2): number[] {
  const pages = new Set([1, totalPages])
  for (let page = currentPage - radius; page <= currentPage + radius; page += 1) {
    if (page >= 1 && page <= totalPages) pages.add(page)
  }
  return [...pages].sort((a, b) => a - b)
}

export interface ListPagination<T> {
  /** The page shown, 1-based. */
  currentPage: Ref<number>
  /** At least 1. */
  totalPages: ComputedRef<number>
  /** Every page from 1 to the total. */
  pageNumbers: ComputedRef<number[]>
  totalItems: ComputedRef<number>
  /** 1-based index of the first item shown; 0 without items. */
  rangeStart: ComputedRef<number>
  /** 1-based index of the last item shown; 0 without items. */
  rangeEnd: ComputedRef<number>
  hasMultiplePages: ComputedRef<boolean>
  /** The items of the current page. */
  items: ComputedRef<T[]>
  goToPage: (page: number) => void
  goToPreviousPage: () => void
  goToNextPage: () => void
}

/** Pages a list held in memory; any reset source change returns to page 1. */
export function paginateList<T>(
  items: Ref<readonly T[]> | ComputedRef<readonly T[]>,
  pageSize: number,
  resetSources: WatchSource[] = [],
): ListPagination<T> {
  const size = Math.max(1, Math.trunc(pageSize) || 1)
  const currentPage = ref(1)
  const totalItems = computed(() => items.value.length)
  const totalPages = computed(() => Math.max(1, Math.ceil(totalItems.value / size)))
  const clamp = (page: number) => Math.min(Math.max(1, Math.trunc(page)), totalPages.value)

  watch(totalPages, (total) => {
    if (currentPage.value > total) currentPage.value = total
  })
  if (resetSources.length) watch(resetSources, () => (currentPage.value = 1))

  const rangeStart = computed(() => (totalItems.value === 0 ? 0 : (currentPage.value - 1) * size + 1))
  return {
    currentPage,
    totalPages,
    pageNumbers: computed(() => Array.from({ length: totalPages.value }, (_, index) => index + 1)),
    totalItems,
    rangeStart,
    rangeEnd: computed(() => (totalItems.value === 0 ? 0 : Math.min(totalItems.value, rangeStart.value + size - 1))),
    hasMultiplePages: computed(() => totalPages.value > 1),
    items: computed(() => items.value.slice((currentPage.value - 1) * size, currentPage.value * size) as T[]),
    goToPage: (page) => (currentPage.value = clamp(page)),
    goToPreviousPage: () => (currentPage.value = clamp(currentPage.value - 1)),
    goToNextPage: () => (currentPage.value = clamp(currentPage.value + 1)),
  }
}

/** The catalog keys of a pager's texts; `summary` takes start, end and total, `page` takes page. */
export interface PagerTextKeys {
  summary: string
  navigation: string
  previous: string
  next: string
  page: string
}

/** The keys of a group laid out as summary, pagesAria, previousAria, nextAria and pageAria. */
export function pagerTextKeys(group: string): PagerTextKeys {
  return {
    summary: `${group}.summary`,
    navigation: `${group}.pagesAria`,
    previous: `${group}.previousAria`,
    next: `${group}.nextAria`,
    page: `${group}.pageAria`,
  }
}
