import type { LocationQuery } from 'vue-router'
import { VIEW_PATHS, VIEW_QUERY } from '~/core/config/view-paths'
import { firstQueryText } from '~/core/state/query-readers'

type ContextField = 'studio' | 'job' | 'resumeId'

const CONTEXT_BY_TARGET: Record<string, ContextField[]> = {
  [VIEW_PATHS.aiChat]: ['studio', 'job', 'resumeId'],
  [VIEW_PATHS.interview]: ['studio', 'job'],
  [VIEW_PATHS.studios]: ['studio'],
  [VIEW_PATHS.coverLetter]: ['studio', 'job'],
}

function segmentAfter(path: string, prefix: string): string {
  const segment = path.startsWith(prefix) ? (path.slice(prefix.length).split('/')[0] ?? '') : ''
  try {
    return decodeURIComponent(segment)
  } catch {
    return segment
  }
}

/** Studio, job and resume the current page is about, from its path or query. */
export function pageContext(path: string, query: LocationQuery): Record<ContextField, string> {
  const studioFromPath = path === VIEW_PATHS.studiosAnalytics ? '' : segmentAfter(path, `${VIEW_PATHS.studios}/`)
  return {
    studio: (studioFromPath || firstQueryText(query[VIEW_QUERY.studioId])).trim(),
    job: (segmentAfter(path, `${VIEW_PATHS.jobs}/`) || firstQueryText(query[VIEW_QUERY.jobId])).trim(),
    resumeId: firstQueryText(query[VIEW_QUERY.resumeId]).trim(),
  }
}

/** A quick action's link, carrying the page's context to views that use it. */
export function quickActionLink(target: string, path: string, query: LocationQuery): { path: string; query: Record<string, string> } {
  const fields = CONTEXT_BY_TARGET[target]
  if (!fields || target === path) return { path: target, query: {} }
  const context = pageContext(path, query)
  const carried: Record<string, string> = {}
  for (const field of fields) if (context[field]) carried[field] = context[field]
  return { path: target, query: carried }
}
