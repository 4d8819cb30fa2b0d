import type { LocationQuery } from 'vue-router'
import { firstQueryText, validatedQueryText } from '~/core/state/query-readers'
import { emptyJobFilters, type JobFilters } from './job-filters'
import { ALL_OPTION } from './job-labels'
import { GAME_GENRES, JOB_EXPERIENCE_LEVELS, JOB_PLATFORMS, JOB_STUDIO_TYPES } from './job-record'

/** What the board shows: kept in its address so that coming back restores it. */
export interface BoardState {
  searchText: string
  filters: JobFilters
  page: number
}

const KEYS = {
  search: 'q',
  location: 'location',
  remote: 'remote',
  experienceLevel: 'experience',
  studioType: 'studioType',
  platform: 'platform',
  genre: 'genre',
  page: 'page',
} as const

const SELECT_VALUES = {
  experienceLevel: JOB_EXPERIENCE_LEVELS,
  studioType: JOB_STUDIO_TYPES,
  platform: JOB_PLATFORMS,
  genre: GAME_GENRES,
} as const

const SELECTS = Object.keys(SELECT_VALUES) as (keyof typeof SELECT_VALUES)[]

function member(values: readonly string[]) {
  return (text: string): text is string => values.includes(text)
}

function pageNumber(value: unknown): number {
  const text = firstQueryText(value)
  return /^[1-9]\d{0,8}$/.test(text) ? Number(text) : 1
}

/** The board state an address names; anything unknown or malformed reads as its default. */
export function readBoardQuery(query: LocationQuery): BoardState {
  const filters = emptyJobFilters()
  filters.location = firstQueryText(query[KEYS.location])
  filters.remote = firstQueryText(query[KEYS.remote]) === '1'
  for (const select of SELECTS) filters[select] = validatedQueryText(query[KEYS[select]], member(SELECT_VALUES[select]), ALL_OPTION)
  return { searchText: firstQueryText(query[KEYS.search]), filters, page: pageNumber(query[KEYS.page]) }
}

/** The address query of a board state; defaults are left out, so a fresh board has none. */
export function boardQuery(state: BoardState): Record<string, string> {
  const query: Record<string, string> = {}
  if (state.searchText) query[KEYS.search] = state.searchText
  if (state.filters.location) query[KEYS.location] = state.filters.location
  if (state.filters.remote) query[KEYS.remote] = '1'
  for (const select of SELECTS) if (state.filters[select] !== ALL_OPTION) query[KEYS[select]] = state.filters[select]
  if (state.page > 1) query[KEYS.page] = String(state.page)
  return query
}

/** Whether two address queries name the same board (order and lists aside). */
export function sameBoardQuery(a: LocationQuery, b: LocationQuery): boolean {
  const left = boardQuery(readBoardQuery(a))
  const right = boardQuery(readBoardQuery(b))
  const keys = Object.keys(left)
  return keys.length === Object.keys(right).length && keys.every((key) => left[key] === right[key])
}
