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

/** A catalogue's searched texts, lower-cased once and kept beside it in catalogue order. */
interface SearchIndex {
  search: string[]
  location: string[]
}

const indexes = new WeakMap<readonly JobRecord[], SearchIndex>()

function buildIndex(jobs: readonly JobRecord[]): SearchIndex {
  const index: SearchIndex = { search: new Array(jobs.length), location: new Array(jobs.length) }
  jobs.forEach((job, position) => {
    // A separator that no typed query contains keeps matches inside one field.
    index.search[position] = [job.title, job.company, job.description ?? ''].join('\u0000').toLowerCase()
    index.location[position] = job.location.toLowerCase()
  })
  return index
}

/** Lower-cases the searched texts of a freshly loaded catalogue once, so no keystroke pays for it. */
export function indexJobsForSearch(jobs: readonly JobRecord[]): void {
  indexes.set(jobs, buildIndex(jobs))
}

function searchIndex(jobs: readonly JobRecord[]): SearchIndex {
  let index = indexes.get(jobs)
  if (!index) {
    index = buildIndex(jobs)
    indexes.set(jobs, index)
  }
  return index
}

/** Positions in `jobs` (among `candidates`, or all) of the jobs that match. */
function matchingPositions(jobs: readonly JobRecord[], searchText: string, filters: JobFilters, candidates?: readonly number[]): number[] {
  const index = searchIndex(jobs)
  const query = searchText.toLowerCase()
  const location = filters.location.toLowerCase()
  // Read once: the board's filters are reactive, and a read per job would be tracked 10 000 times.
  const { remote, experienceLevel, studioType, platform, genre } = filters
  const matches = (position: number) => {
    const job = jobs[position]!
    if (query && !index.search[position]!.includes(query)) return false
    if (location && !index.location[position]!.includes(location)) return false
    if (remote && !job.remote) return false
    if (experienceLevel !== ALL_OPTION && job.experienceLevel !== experienceLevel) return false
    if (studioType !== ALL_OPTION && job.studioType !== studioType) return false
    if (platform !== ALL_OPTION && !(job.platforms as string[]).includes(platform)) return false
    if (genre !== ALL_OPTION && !(job.gameGenres as string[]).includes(genre)) return false
    return true
  }
  const found: number[] = []
  if (candidates) {
    for (const position of candidates) if (matches(position)) found.push(position)
  } else {
    for (let position = 0; position < jobs.length; position += 1) if (matches(position)) found.push(position)
  }
  return found
}

/**
 * The jobs that match, in catalogue order. Every test is a case-insensitive
 * substring or equality test on texts lower-cased once per catalogue.
 */
export function filterJobs(jobs: readonly JobRecord[], searchText: string, filters: JobFilters): JobRecord[] {
  return matchingPositions(jobs, searchText, filters).map((position) => jobs[position]!)
}

// Enough for a typed word and its way back with the backspace key.
const KEPT_QUERIES = 64

/** What a filter asks, as compared between keystrokes. */
interface Criteria {
  query: string
  location: string
  /** The other filters, which narrow nothing when they change. */
  choices: string
  key: string
}

function criteriaOf(searchText: string, filters: JobFilters): Criteria {
  const query = searchText.toLowerCase()
  const location = filters.location.toLowerCase()
  // Read once each: the board's filters are reactive.
  const { remote, experienceLevel, studioType, platform, genre } = filters
  const choices = [remote, experienceLevel, studioType, platform, genre].join('\u0000')
  return { query, location, choices, key: [query, location, choices].join('\u0000') }
}

/** Every job that matches `next` also matches `last`: typing on in the search or location field. */
function narrows(next: Criteria, last: Criteria): boolean {
  return next.choices === last.choices && next.query.includes(last.query) && next.location.includes(last.location)
}

/**
 * `filterJobs` for typing. While the catalogue stays, the matches of each search are kept: one
 * asked before (the backspace key) answers from them, and one that only grows the search or
 * location text narrows the last result instead of scanning the whole catalogue again.
 */
export function narrowingJobFilter(): (jobs: readonly JobRecord[], searchText: string, filters: JobFilters) => readonly JobRecord[] {
  // The jobs too, not only their positions: a search asked again gives back the very same
  // list, which the board then neither copies nor draws again.
  let kept: { jobs: readonly JobRecord[]; byCriteria: Map<string, { positions: number[]; matches: JobRecord[] }> } | undefined
  let last: Criteria | undefined
  return (jobs, searchText, filters) => {
    const criteria = criteriaOf(searchText, filters)
    if (!kept || kept.jobs !== jobs) {
      kept = { jobs, byCriteria: new Map() }
      last = undefined
    }
    let found = kept.byCriteria.get(criteria.key)
    if (!found) {
      const narrowed = last && narrows(criteria, last) ? kept.byCriteria.get(last.key)?.positions : undefined
      const positions = matchingPositions(jobs, searchText, filters, narrowed)
      found = { positions, matches: positions.map((position) => jobs[position]!) }
      if (kept.byCriteria.size >= KEPT_QUERIES) kept.byCriteria.delete(kept.byCriteria.keys().next().value!)
      kept.byCriteria.set(criteria.key, found)
    }
    last = criteria
    return found.matches
  }
}
