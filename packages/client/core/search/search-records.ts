import { VIEW_PATHS, viewLinks } from '~/core/config/view-paths'
import { asNumber, asText, isRecord } from '~/core/records/normalizers'

export const RESULT_KINDS = [
  'jobs',
  'studios',
  'skills',
  'resumes',
  'cover-letters',
  'portfolio-projects',
  'interview-sessions',
  'automation-runs',
] as const
export type ResultKind = (typeof RESULT_KINDS)[number]

export interface SearchResult {
  type: ResultKind
  id: string
  title: string
  subtitle: string
  snippet: string
  relevance: number
}

export interface SearchSuggestion {
  text: string
  type: string
}

export const MIN_QUERY_LENGTH = 2
export const AUTOCOMPLETE_DELAY_MS = 180

function isResultKind(value: unknown): value is ResultKind {
  return (RESULT_KINDS as readonly unknown[]).includes(value)
}

/** Records of an accepted kind, in the server's order. */
export function normalizeSearchResults(answer: unknown): SearchResult[] {
  const results = isRecord(answer) && Array.isArray(answer.results) ? answer.results : []
  return results.filter(isRecord).flatMap((entry) =>
    isResultKind(entry.type)
      ? [
          {
            type: entry.type,
            id: asText(entry.id) ?? (typeof entry.id === 'number' ? String(entry.id) : ''),
            title: asText(entry.title) ?? '',
            subtitle: asText(entry.subtitle) ?? '',
            snippet: asText(entry.snippet) ?? '',
            relevance: asNumber(entry.relevance) ?? 0,
          },
        ]
      : [],
  )
}

export function normalizeSuggestions(answer: unknown): SearchSuggestion[] {
  if (!Array.isArray(answer)) return []
  return answer.filter(isRecord).map((entry) => ({ text: asText(entry.text) ?? '', type: asText(entry.type) ?? '' }))
}

const OPENERS: Record<ResultKind, (id: string) => string> = {
  jobs: viewLinks.jobDetail,
  studios: viewLinks.studioDetail,
  skills: () => VIEW_PATHS.skills,
  resumes: viewLinks.resumeEditor,
  'cover-letters': viewLinks.coverLetterDetail,
  'portfolio-projects': viewLinks.portfolioProject,
  'interview-sessions': viewLinks.interviewSession,
  'automation-runs': viewLinks.automationRunDetail,
}

export function resultLink(result: Pick<SearchResult, 'type' | 'id'>): string {
  return OPENERS[result.type](result.id)
}

/** The kind's label, or the kind itself when the catalog has none (a missing key translates to itself). */
export function typeLabel(translate: (key: string) => string, type: string): string {
  const key = `workspaceSearch.typeLabel.${type}`
  const text = translate(key)
  return text === key ? type : text
}
