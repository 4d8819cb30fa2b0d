import { FULL_SCALE } from '~/core/state/constants'
import type { JobRecord } from '~/views/jobs/job-record'
import type { InterviewMode, ConversationStyle, VoiceSettings } from './interview-session-record'
import { JOB_TARGET_STUDIO } from './interview-session-record'

export const DEFAULT_ROLE = 'Game Developer'
export const EXPERIENCE_OPTIONS = ['entry', 'mid', 'senior', 'lead'] as const
export const QUESTION_COUNT_OPTIONS = [3, 5, 8] as const
export const HUB_JOB_LIMIT = '60'

export interface HubSessionConfig {
  studioId: string
  role: string
  experienceLevel: string
  questionCount: number
  conversationStyle: ConversationStyle
  enableVoiceMode: boolean
  voiceSettings: VoiceSettings
}

export function initialSessionConfig(): HubSessionConfig {
  return {
    studioId: '',
    role: DEFAULT_ROLE,
    experienceLevel: 'mid',
    questionCount: 5,
    conversationStyle: 'natural',
    enableVoiceMode: false,
    voiceSettings: { rate: 1, pitch: 1, volume: 1, language: 'en-US', voiceId: '' },
  }
}

export function collapseSpaces(text: string): string {
  return text.replace(/\s+/g, ' ').trim()
}

export interface RoleSources {
  currentRole?: string
  readiness: { title: string; readinessScore: number }[]
  pathways: { title: string; matchScore: number }[]
  jobs: readonly Pick<JobRecord, 'title'>[]
}

/** Role suggestions: profile role, readiness roles, pathways (best first), job titles, then the default; each once. */
export function roleOptions(sources: RoleSources): string[] {
  const seen = new Set<string>()
  const options: string[] = []
  const add = (value: string | undefined) => {
    const role = collapseSpaces(value ?? '')
    if (!role || seen.has(role.toLowerCase())) return
    seen.add(role.toLowerCase())
    options.push(role)
  }
  add(sources.currentRole)
  for (const item of [...sources.readiness].sort((a, b) => b.readinessScore - a.readinessScore)) add(item.title)
  for (const item of [...sources.pathways].sort((a, b) => b.matchScore - a.matchScore)) add(item.title)
  for (const job of sources.jobs) add(job.title)
  add(DEFAULT_ROLE)
  return options
}

/** The role once the options change: kept (spaces collapsed) when offered, else the first option. */
export function resolveRole(role: string, options: readonly string[]): string {
  if (options.length === 0) return DEFAULT_ROLE
  const collapsed = collapseSpaces(role)
  return options.some((option) => option.toLowerCase() === collapsed.toLowerCase()) ? collapsed : options[0]!
}

/** The studio a job's company names (equal, containing or contained, ignoring case), else job-target. */
export function studioIdForJob(job: Pick<JobRecord, 'company'>, studios: readonly { id: string; name: string }[]): string {
  const company = job.company.trim().toLowerCase()
  const match = studios.find((studio) => {
    const name = studio.name.trim().toLowerCase()
    return name === company || name.includes(company) || company.includes(name)
  })
  return match?.id ?? JOB_TARGET_STUDIO
}

export function searchJobs<T extends Pick<JobRecord, 'title' | 'company' | 'description'>>(jobs: readonly T[], term: string): T[] {
  const needle = term.trim().toLowerCase()
  if (!needle) return [...jobs]
  return jobs.filter((job) => [job.title, job.company, job.description ?? ''].some((text) => text.toLowerCase().includes(needle)))
}

export interface StartInputs {
  mode: InterviewMode
  config: HubSessionConfig
  job: JobRecord | undefined
  studios: readonly { id: string; name: string }[]
  candidate: { resumeId?: string; coverLetterId?: string; portfolioId?: string }
  language: string
}

/** The studio id and configuration a start sends. */
export function startRequest(inputs: StartInputs): { studioId: string; config: Record<string, unknown> } {
  const { mode, config, job } = inputs
  const studioId = mode === 'job' ? (job ? studioIdForJob(job, inputs.studios) : JOB_TARGET_STUDIO) : config.studioId
  const candidateContext = Object.fromEntries(Object.entries(inputs.candidate).filter(([, value]) => value))
  const body: Record<string, unknown> = {
    roleType: job?.title ?? config.role,
    experienceLevel: config.experienceLevel,
    questionCount: config.questionCount,
    conversationStyle: config.conversationStyle,
    includeTechnical: true,
    includeBehavioral: true,
    includeStudioSpecific: true,
    technologies: job?.technologies ?? [],
    enableVoiceMode: config.enableVoiceMode,
    interviewMode: mode,
    language: inputs.language,
  }
  if (Object.keys(candidateContext).length) body.candidateContext = candidateContext
  if (config.enableVoiceMode) {
    const { voiceId, ...voice } = config.voiceSettings
    body.voiceSettings = voiceId ? { ...voice, voiceId } : voice
  }
  if (job) {
    body.targetJob = Object.fromEntries(
      Object.entries({
        id: job.id,
        title: job.title,
        company: job.company,
        location: job.location,
        description: job.description,
        requirements: job.requirements,
        technologies: job.technologies,
        source: job.source,
        postedDate: job.postedDate,
        url: job.url,
        enrichment: job.enrichment,
      }).filter(([, value]) => value !== undefined),
    )
  }
  return { studioId, config: body }
}

export interface ReadinessItem {
  key: 'resume' | 'coverLetter' | 'portfolio'
  ready: boolean
  to: string
}

export function readinessProgress(items: readonly ReadinessItem[]): number {
  return items.length === 0 ? 0 : Math.round((items.filter((item) => item.ready).length / items.length) * FULL_SCALE)
}
