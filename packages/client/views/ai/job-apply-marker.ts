import { parseStrictJson } from '~/core/records/strict-json'
import { isRecord } from '~/core/records/normalizers'

/** A flat JSON object whose first key is "action" with the value "job_apply". */
const MARKER = /\{"action"\s*:\s*"job_apply"[^{}]*\}/

export interface JobApplyRequest {
  action: 'job_apply'
  jobUrl: string
  resumeId: string
  coverLetterId?: string
  jobId?: string
}

function trimmedText(value: unknown): string | undefined {
  return typeof value === 'string' && value.trim() ? value.trim() : undefined
}

/**
 * The job-apply request a reply proposes: its first marker, when that parses as an
 * object naming the action, a job address and a resume; nothing otherwise.
 */
export function jobApplyRequestIn(reply: string): JobApplyRequest | undefined {
  const match = MARKER.exec(reply)
  if (!match) return undefined
  const marker = parseStrictJson(match[0])
  if (!isRecord(marker) || marker.action !== 'job_apply') return undefined
  const jobUrl = trimmedText(marker.jobUrl)
  const resumeId = trimmedText(marker.resumeId)
  if (!jobUrl || !resumeId) return undefined
  const request: JobApplyRequest = { action: 'job_apply', jobUrl, resumeId }
  const coverLetterId = trimmedText(marker.coverLetterId)
  const jobId = trimmedText(marker.jobId)
  if (coverLetterId) request.coverLetterId = coverLetterId
  if (jobId) request.jobId = jobId
  return request
}
