import type { ResumeRecord } from './resume-record'

export const RESUMES_PAGE_SIZE = 6

/** Resumes whose name or template holds the trimmed query, ignoring case; all for a blank one. */
export function searchResumes(resumes: readonly ResumeRecord[], query: string): ResumeRecord[] {
  const needle = query.trim().toLowerCase()
  if (!needle) return [...resumes]
  return resumes.filter((resume) => (resume.name ?? '').toLowerCase().includes(needle) || resume.template.toLowerCase().includes(needle))
}
