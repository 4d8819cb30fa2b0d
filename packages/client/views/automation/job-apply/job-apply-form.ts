import { asText, isRecord } from '~/core/records/normalizers'
import type { JobApplyRequest } from '../automation-service'

export interface JobApplyForm {
  jobUrl: string
  resumeId: string
  coverLetterId: string
  jobId: string
  runAt: string
}

export interface ResumeOption {
  id: string
  name?: string
}
export interface CoverLetterOption {
  id: string
  company?: string
  position?: string
}

export function emptyForm(): JobApplyForm {
  return { jobUrl: '', resumeId: '', coverLetterId: '', jobId: '', runAt: '' }
}

function listOf(answer: unknown, member: string): unknown[] {
  if (Array.isArray(answer)) return answer
  if (isRecord(answer) && Array.isArray(answer[member])) return answer[member] as unknown[]
  if (isRecord(answer) && Array.isArray(answer.data)) return answer.data as unknown[]
  return []
}

/** Entries that are objects with a text id; the name when it is text. */
export function resumeOptions(answer: unknown): ResumeOption[] {
  return listOf(answer, 'resumes').flatMap((entry) =>
    isRecord(entry) && typeof entry.id === 'string' ? [{ id: entry.id, name: typeof entry.name === 'string' ? entry.name : undefined }] : [],
  )
}

export function coverLetterOptions(answer: unknown): CoverLetterOption[] {
  return listOf(answer, 'coverLetters').flatMap((entry) =>
    isRecord(entry) && typeof entry.id === 'string'
      ? [
          {
            id: entry.id,
            company: typeof entry.company === 'string' ? entry.company : undefined,
            position: typeof entry.position === 'string' ? entry.position : undefined,
          },
        ]
      : [],
  )
}

/** The request both "Run" and "Schedule" send: texts trimmed, optional ids only when set. */
export function jobApplyRequest(form: JobApplyForm): JobApplyRequest {
  const request: JobApplyRequest = { jobUrl: form.jobUrl.trim(), resumeId: form.resumeId }
  const coverLetterId = asText(form.coverLetterId)?.trim()
  const jobId = asText(form.jobId)?.trim()
  if (coverLetterId) request.coverLetterId = coverLetterId
  if (jobId) request.jobId = jobId
  return request
}

/** Run needs a URL (spaces count as typed) and a resume, and nothing pending. */
export function canRun(form: JobApplyForm, pending: boolean): boolean {
  return !pending && form.jobUrl !== '' && form.resumeId !== ''
}

export function canSchedule(form: JobApplyForm, pending: boolean): boolean {
  return canRun(form, pending) && form.runAt !== ''
}
