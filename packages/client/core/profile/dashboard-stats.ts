import { asNumber, isRecord, type UnknownRecord } from '~/core/records/normalizers'

/** The parts of the dashboard statistics the next-step flow reads; missing counts read as 0. */
export interface ReadinessCounts {
  profileCompleteness: number
  resumes: number
  coverLetters: number
  portfolioProjects: number
  savedJobs: number
  appliedJobs: number
  interviewSessions: number
}

function member(record: UnknownRecord, key: string): UnknownRecord {
  const value = record[key]
  return isRecord(value) ? value : {}
}

export function readinessCounts(stats: unknown): ReadinessCounts {
  const root = isRecord(stats) ? stats : {}
  const count = (group: string, field: string) => asNumber(member(root, group)[field]) ?? 0
  return {
    profileCompleteness: count('profile', 'completeness'),
    resumes: count('resumes', 'count'),
    coverLetters: count('coverLetters', 'count'),
    portfolioProjects: count('portfolio', 'projectCount'),
    savedJobs: count('jobs', 'saved'),
    appliedJobs: count('jobs', 'applied'),
    interviewSessions: count('interviews', 'totalSessions'),
  }
}
