import { ALL_OPTION } from './job-labels'
import type { JobRecord } from './job-record'

export interface JobFilters {
  location: string
  remote: boolean
  experienceLevel: string
  studioType: string
  platform: string
  genre: string
}

export const JOBS_PAGE_SIZE = 12

export function emptyJobFilters(): JobFilters {
  return { location: '', remote: false, experienceLevel: ALL_OPTION, studioType: ALL_OPTION, platform: ALL_OPTION, genre: ALL_OPTION }
}

const SELECTS = ['experienceLevel', 'studioType', 'platform', 'genre'] as const

/** One for a non-blank location, remote on and each select not at "all". */
export function activeFilterCount(filters: JobFilters): number {
  const selects = SELECTS.filter((field) => filters[field] !== ALL_OPTION).length
  return selects + (filters.location.trim() ? 1 : 0) + (filters.remote ? 1 : 0)
}

/** Whether a search names anything at all (the search reward needs one). */
export function hasSearchCriteria(searchText: string, filters: JobFilters): boolean {
  return searchText.trim() !== '' || activeFilterCount(filters) > 0
}

interface SearchableText {
  search: string
  location: string
}

const searchable = new WeakMap<JobRecord, SearchableText>()

function lowerCased(job: JobRecord): SearchableText {
  // A separator that no typed query contains keeps matches inside one field.
  const search = [job.title, job.company, job.description ?? ''].join('\u0000').toLowerCase()
  return { search, location: job.location.toLowerCase() }
}

/** Lower-cases the searched texts of a freshly loaded catalogue once, so no keystroke pays for it. */
export function indexJobsForSearch(jobs: readonly JobRecord[]): void {
  for (const job of jobs) searchable.set(job, lowerCased(job))
}

function searchableText(job: JobRecord): SearchableText {
  let text = searchable.get(job)
  if (!text) {
    text = lowerCased(job)
    searchable.set(job, text)
  }
  return text
}

/**
 * The jobs that match, in catalogue order. Every test is a case-insensitive
 * substring or equality test on texts lower-cased once per job.
 */
export function filterJobs(jobs: readonly JobRecord[], searchText: string, filters: JobFilters): JobRecord[] {
  const query = searchText.toLowerCase()
  const location = filters.location.toLowerCase()
  const { experienceLevel, studioType, platform, genre } = filters
  return jobs.filter((job) => {
    const text = searchableText(job)
    if (query && !text.search.includes(query)) return false
    if (location && !text.location.includes(location)) return false
    if (filters.remote && !job.remote) return false
    if (experienceLevel !== ALL_OPTION && job.experienceLevel !== experienceLevel) return false
    if (studioType !== ALL_OPTION && job.studioType !== studioType) return false
    if (platform !== ALL_OPTION && !(job.platforms as string[]).includes(platform)) return false
    if (genre !== ALL_OPTION && !(job.gameGenres as string[]).includes(genre)) return false
    return true
  })
}

/**
 * `filterJobs` for typing: while the catalogue and the filters stay and the query only grows
 * (each match of the longer query matches the shorter one), it narrows the last result
 * instead of scanning the whole catalogue again.
 */
export function narrowingJobFilter(): (jobs: readonly JobRecord[], searchText: string, filters: JobFilters) => JobRecord[] {
  let last: { jobs: readonly JobRecord[]; query: string; filters: string; result: JobRecord[] } | undefined
  return (jobs, searchText, filters) => {
    const query = searchText.toLowerCase()
    const filterKey = JSON.stringify(filters)
    const narrows = last !== undefined && last.jobs === jobs && last.filters === filterKey && query.includes(last.query)
    const result = filterJobs(narrows ? last!.result : jobs, searchText, filters)
    last = { jobs, query, filters: filterKey, result }
    return result
  }
}
