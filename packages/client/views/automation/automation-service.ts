import type { ApiResult } from '~/core/api/api-result'
import { useApiClient } from '~/core/api/client-instance'
import { encodeSegment } from '~/core/config/api-routes'
import { asText, isRecord } from '~/core/records/normalizers'
import { useKeyedLoad, useKeyedLoadFor } from '~/core/state/keyed-load'
import type { Ref } from 'vue'
import { parseCapabilityAudit, type CapabilityAudit } from './capability-audit'
import { asRun, type AutomationRun } from './run-record'
import { subscribeToRun } from './run-events'

export { subscribeToRun }

export interface JobApplyRequest {
  jobUrl: string
  resumeId: string
  coverLetterId?: string
  jobId?: string
}
export interface EmailRequest {
  subject: string
  message: string
  tone: string
  sender?: string
  recipientEmail?: string
  deliverAfterGeneration: boolean
}
export interface ScrapeRequest {
  target: string
}
export type Scheduled<T> = T & { runAt: string }
export interface RunFilter {
  type?: string
  status?: string
}

/** The answer, or the server's error raised as it is (its text, when it has one, is the server's). */
function answered<T>(result: ApiResult<T>): T {
  if (result.error) throw result.error
  return result.data as T
}

function aRun(result: ApiResult<unknown>): AutomationRun {
  const run = asRun(answered(result))
  if (!run) throw new Error('')
  return run
}

const api = () => useApiClient().automation

export async function triggerJobApply(request: JobApplyRequest): Promise<AutomationRun> {
  return aRun(await api()['job-apply'].post(request))
}
export async function scheduleJobApply(request: Scheduled<JobApplyRequest>): Promise<AutomationRun> {
  return aRun(await api()['job-apply'].schedule.post(request))
}
export async function triggerEmailResponse(request: EmailRequest): Promise<unknown> {
  return answered(await api()['email-response'].post(request))
}
export async function scheduleEmailResponse(request: Scheduled<EmailRequest>): Promise<AutomationRun> {
  return aRun(await api()['email-response'].schedule.post(request))
}
export async function triggerScrape(request: ScrapeRequest): Promise<AutomationRun> {
  return aRun(await api().scrape.post(request))
}
export async function scheduleScrape(request: Scheduled<ScrapeRequest>): Promise<AutomationRun> {
  return aRun(await api().scrape.schedule.post(request))
}
export async function getRun(id: string): Promise<AutomationRun> {
  return aRun(await api().runs({ id: encodeSegment(id) }).get())
}
export async function getRuns(filter: RunFilter = {}): Promise<AutomationRun[]> {
  const query: Record<string, string> = {}
  if (filter.type) query.type = filter.type
  if (filter.status) query.status = filter.status
  const list = answered(await api().runs.get({ query }))
  return Array.isArray(list) ? list.map(asRun).filter((run): run is AutomationRun => run !== undefined) : []
}
export async function getRpaCapabilities(): Promise<CapabilityAudit> {
  return parseCapabilityAudit(answered(await api().capabilities.get()))
}
/** The resume applications use unless another is chosen; nothing on any failure. */
export async function getVerifyContext(): Promise<string | undefined> {
  try {
    const answer = await api().verify.context.get()
    if (answer.error || !isRecord(answer.data) || answer.data.error) return undefined
    return asText(answer.data.resumeId)
  } catch {
    return undefined
  }
}

export function fetchRuns(filter: Ref<RunFilter>) {
  return useKeyedLoad('automation-runs-list', () => getRuns(filter.value), { default: () => [], watch: [filter] })
}
export function fetchRun(id: () => string) {
  return useKeyedLoadFor(() => `automation-run-${id()}`, () => getRun(id()))
}
export function fetchRpaCapabilities(key = 'automation-rpa-capabilities') {
  return useKeyedLoad(key, getRpaCapabilities)
}
