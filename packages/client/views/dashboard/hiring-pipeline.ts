import { VIEW_PATHS } from '~/core/config/view-paths'

export const PIPELINE_STEP_IDS = ['search', 'scrape', 'customize', 'apply', 'gamify'] as const
export type PipelineStepId = (typeof PIPELINE_STEP_IDS)[number]
export type PipelineStepStatus = 'complete' | 'inProgress' | 'pending'

export interface PipelineCounts {
  savedJobs: number
  appliedJobs: number
  resumes: number
  coverLetters: number
  mappedSkills: number
  automationRuns: number
  successfulAutomationRuns: number
  xp: number
}

export interface PipelineStep {
  id: PipelineStepId
  route: string
  labelKey: string
  status: PipelineStepStatus
}

const ROUTES: Record<PipelineStepId, string> = {
  search: VIEW_PATHS.jobs,
  scrape: VIEW_PATHS.automationScraper,
  customize: VIEW_PATHS.resume,
  apply: VIEW_PATHS.automationJobApply,
  gamify: VIEW_PATHS.gamification,
}

const DONE: Record<PipelineStepId, (counts: PipelineCounts) => boolean> = {
  search: (c) => c.savedJobs > 0 || c.appliedJobs > 0,
  scrape: (c) => c.automationRuns > 0,
  customize: (c) => c.resumes > 0 && (c.coverLetters > 0 || c.mappedSkills > 0),
  apply: (c) => c.appliedJobs > 0 || c.successfulAutomationRuns > 0,
  gamify: (c) => c.xp > 0,
}

/**
 * The five steps with their status: done steps before the first open one are
 * complete, the first open one is in progress and every later one pending, even
 * when its own condition already holds.
 */
export function hiringPipeline(counts: PipelineCounts): PipelineStep[] {
  const current = PIPELINE_STEP_IDS.findIndex((id) => !DONE[id](counts))
  return PIPELINE_STEP_IDS.map((id, index) => {
    let status: PipelineStepStatus = 'pending'
    if (current === -1 || index < current) status = DONE[id](counts) ? 'complete' : 'pending'
    else if (index === current) status = 'inProgress'
    return { id, route: ROUTES[id], labelKey: `dashboard.pipeline.steps.${id}`, status }
  })
}

/** The label key of the first step that is not complete, or of "Complete" when all are. */
export function pipelineNextStepKey(steps: readonly PipelineStep[]): string {
  return steps.find((step) => step.status !== 'complete')?.labelKey ?? 'dashboard.pipeline.status.complete'
}
