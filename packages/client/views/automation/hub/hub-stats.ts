import { asNumber, isRecord } from '~/core/records/normalizers'
import type { PipelineCounts } from '~/views/dashboard/hiring-pipeline'

function member(stats: unknown, group: string, field: string): number {
  const section = isRecord(stats) ? stats[group] : undefined
  return (isRecord(section) ? asNumber(section[field]) : undefined) ?? 0
}

export interface HubFigures {
  totalRuns: number
  todayRuns: number
  successRate: number
}

/** The run statistics of the dashboard record; 0 for whatever is missing. */
export function hubFigures(stats: unknown): HubFigures {
  return {
    totalRuns: member(stats, 'automation', 'totalRuns'),
    todayRuns: member(stats, 'automation', 'todayRuns'),
    successRate: member(stats, 'automation', 'successRate'),
  }
}

export function pipelineCounts(stats: unknown): PipelineCounts {
  return {
    savedJobs: member(stats, 'jobs', 'saved'),
    appliedJobs: member(stats, 'jobs', 'applied'),
    resumes: member(stats, 'resumes', 'count'),
    coverLetters: member(stats, 'coverLetters', 'count'),
    automationRuns: member(stats, 'automation', 'totalRuns'),
    successfulAutomationRuns: member(stats, 'automation', 'successfulRuns'),
    mappedSkills: member(stats, 'skills', 'mappedCount'),
    xp: member(stats, 'gamification', 'xp'),
  }
}
