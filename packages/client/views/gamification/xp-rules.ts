/** XP the client asks for at pipeline milestones, each at most once per client session. */
export const PIPELINE_AWARDS = {
  jobSearch: { amount: 15, reason: 'pipeline_job_search' },
  scraperStudios: { amount: 20, reason: 'pipeline_scraper_studios' },
  scraperJobs: { amount: 25, reason: 'pipeline_scraper_jobs' },
  resumeSave: { amount: 20, reason: 'pipeline_resume_save' },
  resumeEnhance: { amount: 35, reason: 'pipeline_resume_enhance' },
} as const

export type PipelineAction = keyof typeof PIPELINE_AWARDS

/** Asked for after every successful AI skill analysis. */
export const SKILL_AI_ANALYSIS_AWARD = { amount: 35, reason: 'skills_ai_analysis_completed' } as const

/** The XP the skill mapper names for a new mapping; the server grants it, the client asks for nothing. */
export const SKILLS_MAPPED_QUOTED_XP = 15
