import { sectionsToText, type CoverLetterRecord } from './cover-letter-record'

export const LETTERS_PAGE_SIZE = 6
export const PREVIEW_LENGTH = 150
export type LetterSort = 'newest' | 'oldest'

export interface LetterFilters {
  query: string
  template: string
  sort: LetterSort
}

export const DEFAULT_LETTER_FILTERS: LetterFilters = { query: '', template: 'all', sort: 'newest' }

function createdTime(letter: CoverLetterRecord): number {
  const time = letter.createdAt ? Date.parse(letter.createdAt) : NaN
  return Number.isFinite(time) ? time : 0
}

/** Letters passing the template filter and the search, sorted by creation date. */
export function filterLetters(letters: readonly CoverLetterRecord[], filters: LetterFilters): CoverLetterRecord[] {
  const query = filters.query.trim().toLowerCase()
  const passing = letters.filter((letter) => {
    if (filters.template !== 'all' && letter.template !== filters.template) return false
    if (!query) return true
    return [letter.company, letter.position, sectionsToText(letter.content)].some((text) => text.toLowerCase().includes(query))
  })
  const direction = filters.sort === 'oldest' ? 1 : -1
  return passing.sort((a, b) => direction * (createdTime(a) - createdTime(b)))
}

export function filtersApplied(filters: LetterFilters): boolean {
  return filters.query.trim() !== '' || filters.template !== 'all' || filters.sort !== 'newest'
}

/** The card's preview: the letter text cut to 150 characters with an ellipsis, or nothing. */
export function letterPreview(letter: CoverLetterRecord): string {
  const text = sectionsToText(letter.content)
  return text.length > PREVIEW_LENGTH ? `${text.slice(0, PREVIEW_LENGTH)}…` : text
}
