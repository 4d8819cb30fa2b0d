import type { StudioRecord } from './studio-record'

export interface StudioFilters {
  query: string
  type: string
  size: string
  remoteWork: boolean
}

export const STUDIOS_PAGE_STEP = 12
export const STUDIO_SEARCH_DELAY_MS = 180

/** The distinct non-blank values of one field, sorted for the current locale. */
export function distinctValues(studios: readonly StudioRecord[], field: 'type' | 'size'): string[] {
  const values = new Set(studios.map((studio) => studio[field]).filter((value) => value.trim() !== ''))
  return [...values].sort((a, b) => a.localeCompare(b))
}

export function filterStudios(studios: readonly StudioRecord[], filters: StudioFilters): StudioRecord[] {
  const query = filters.query.trim().toLowerCase()
  return studios.filter((studio) => {
    if (query && ![studio.name, studio.description ?? '', studio.location].join(' ').toLowerCase().includes(query)) return false
    if (filters.type && studio.type !== filters.type) return false
    if (filters.size && studio.size !== filters.size) return false
    if (filters.remoteWork && studio.remoteWork !== true) return false
    return true
  })
}
