import { markRaw, type Ref } from 'vue'
import type { ApiResult } from '~/core/api/api-result'
import type { QueryRecord } from '~/core/api/request-builder'
import { useApiClient } from '~/core/api/client-instance'
import { encodeSegment } from '~/core/config/api-routes'
import { describeError } from '~/core/api/describe-error'
import { requireAnswer, throwIfError } from '~/core/api/outcomes'
import { translate } from '~/core/i18n/translate'
import { isRecord } from '~/core/records/normalizers'
import { freshnessMs } from '~/core/state/query-cache'
import { STATE_KEYS } from '~/core/state/state-keys'
import { useSharedState } from '~/core/state/shared-state'
import { withLoading } from '~/core/state/with-loading'
import { indexJobsForSearch } from './job-filters'
import { normalizeJob, normalizeJobs, type JobRecord } from './job-record'

const ERRORS = 'apiErrors.jobs'
const NOT_FOUND = 404
// Typed as plain text so the segment is not read as Function.prototype.apply.
const APPLY: string = 'apply'

// Lists are replaced whole, never changed in place, so they are kept raw: a
// catalogue of thousands of jobs is filtered without going through proxies.
function listState(key: string): Ref<JobRecord[]> {
  return useSharedState<JobRecord[]>(key, () => markRaw([]))
}

function keepList(key: string, jobs: JobRecord[]): JobRecord[] {
  listState(key).value = markRaw(jobs)
  return jobs
}

function filtersState(): Ref<QueryRecord> {
  return useSharedState<QueryRecord>(STATE_KEYS.JOBS_FILTERS, () => ({}))
}

/** The answer after the shared check: a record or a list without an error; `data` unwrapped. */
function checked(answer: ApiResult<unknown>, failureKey: string): unknown {
  const message = translate(`${ERRORS}.${failureKey}`)
  throwIfError(answer.error, message)
  return requireAnswer(answer.data, message)
}

function listMember(answer: unknown, member: string): unknown {
  return isRecord(answer) && Array.isArray(answer[member]) ? answer[member] : answer
}

/** Saved jobs and applications come as records each holding `job`; anything else is an empty list. */
function heldJobs(answer: unknown): JobRecord[] {
  if (!Array.isArray(answer) || !answer.every((entry) => isRecord(entry) && 'job' in entry)) return []
  return normalizeJobs(answer.map((entry) => (entry as { job: unknown }).job))
}

/** When the catalogue was last read from the server (epoch milliseconds); none before the first read. */
function fetchedAtState(): Ref<number | undefined> {
  return useSharedState<number | undefined>(STATE_KEYS.JOBS_FETCHED_AT, () => undefined)
}

function underLoading<T>(operation: () => Promise<T>): Promise<T> {
  return withLoading(STATE_KEYS.JOBS_LOADING, operation)
}

export function searchJobs(query?: QueryRecord): Promise<JobRecord[]> {
  return underLoading(async () => {
    if (query) filtersState().value = { ...query }
    const answer = checked(await useApiClient().jobs.get({ query: filtersState().value }), 'searchFailed')
    fetchedAtState().value = Date.now()
    const jobs = normalizeJobs(listMember(answer, 'jobs'))
    indexJobsForSearch(jobs)
    return keepList(STATE_KEYS.JOBS_LIST, jobs)
  })
}

/**
 * The catalogue with the stored query: the list in memory while it is fresh, else
 * searched again. Coming back to the board from a job does not read thousands of jobs again.
 */
export function loadCatalogue(): Promise<JobRecord[]> {
  const fetchedAt = fetchedAtState().value
  if (fetchedAt !== undefined && Date.now() - fetchedAt < freshnessMs()) return Promise.resolve(listState(STATE_KEYS.JOBS_LIST).value)
  return searchJobs()
}

/** One job; nothing when the server does not know the id. */
export function getJob(id: string): Promise<JobRecord | undefined> {
  return underLoading(async () => {
    const answer = await useApiClient().jobs({ id: encodeSegment(id) }).get()
    // A link to a removed job is "not found", not a failure to load.
    if (answer.status === NOT_FOUND) return undefined
    return normalizeJob(checked(answer, 'fetchFailed'))
  })
}

export function fetchSavedJobs(): Promise<JobRecord[]> {
  return underLoading(async () => keepList(STATE_KEYS.JOBS_SAVED, heldJobs(checked(await useApiClient().jobs.saved.get(), 'fetchSavedFailed'))))
}

export function saveJob(jobId: string): Promise<JobRecord[]> {
  return underLoading(async () => {
    checked(await useApiClient().jobs.save.post({ jobId }), 'saveFailed')
    return fetchSavedJobs()
  })
}

export function unsaveJob(jobId: string): Promise<JobRecord[]> {
  return underLoading(async () => {
    checked(await useApiClient().jobs.save({ jobId: encodeSegment(jobId) }).delete(), 'unsaveFailed')
    return fetchSavedJobs()
  })
}

export function fetchApplications(): Promise<JobRecord[]> {
  return underLoading(async () =>
    keepList(STATE_KEYS.JOBS_APPLICATIONS, heldJobs(checked(await useApiClient().jobs.applications.get(), 'fetchApplicationsFailed'))),
  )
}

export function applyToJob(jobId: string, notes: string): Promise<JobRecord[]> {
  return underLoading(async () => {
    checked(await useApiClient().jobs[APPLY].post({ jobId, notes }), 'applyFailed')
    return fetchApplications()
  })
}

/** Re-fetches from the configured job sources, then searches again; gives the refresh answer. */
export function refreshJobs(): Promise<unknown> {
  return underLoading(async () => {
    const result = await useApiClient().jobs.refresh.post()
    // When no source could be read the server names them, which helps more than a generic text.
    if (result.error) throw new Error(describeError(result.error, translate(`${ERRORS}.refreshFailed`)))
    const answer = checked(result, 'refreshFailed')
    await searchJobs()
    return answer
  })
}

export function fetchRecommendations(): Promise<JobRecord[]> {
  return underLoading(async () => {
    const answer = checked(await useApiClient().jobs.recommendations.get(), 'fetchRecommendationsFailed')
    return keepList(STATE_KEYS.JOBS_RECOMMENDATIONS, normalizeJobs(listMember(answer, 'recommendations')))
  })
}

export function useJobsStore() {
  return {
    jobs: listState(STATE_KEYS.JOBS_LIST),
    savedJobs: listState(STATE_KEYS.JOBS_SAVED),
    applications: listState(STATE_KEYS.JOBS_APPLICATIONS),
    recommendations: listState(STATE_KEYS.JOBS_RECOMMENDATIONS),
    filters: filtersState(),
    loading: useSharedState(STATE_KEYS.JOBS_LOADING, () => false),
    searchJobs,
    loadCatalogue,
    getJob,
    fetchSavedJobs,
    saveJob,
    unsaveJob,
    fetchApplications,
    applyToJob,
    refreshJobs,
    fetchRecommendations,
  }
}
