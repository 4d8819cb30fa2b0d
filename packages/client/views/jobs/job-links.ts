import type { RouteLocationRaw } from 'vue-router'
import { VIEW_PATHS, VIEW_QUERY } from '~/core/config/view-paths'

/** Interview practice about one job; `source` tells the interview set-up where the user came from. */
export function interviewLink(jobId: string, source: 'jobs-list' | 'jobs'): RouteLocationRaw {
  return {
    path: VIEW_PATHS.interview,
    query: { [VIEW_QUERY.mode]: 'job', [VIEW_QUERY.jobId]: jobId, [VIEW_QUERY.source]: source },
  }
}
