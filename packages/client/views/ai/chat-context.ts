import { asText, isRecord, type UnknownRecord } from '~/core/records/normalizers'

export type ChatDomain = 'resume' | 'job_search' | 'interview' | 'portfolio' | 'skills' | 'automation' | 'general'
export type ChatEntityType = 'job' | 'resume' | 'studio' | 'interview_session' | 'automation_run'

export interface ChatEntity {
  type: ChatEntityType
  id: string
  label?: string
}

export interface ChatContext {
  source: string
  domain: ChatDomain
  route: { path: string; params: Record<string, string>; query: Record<string, string>; name?: string }
  state: {
    hasResumes: boolean
    resumeCount: number
    hasJobs: boolean
    jobCount: number
    hasStudios: boolean
    studioCount: number
    hasInterviewSessions: boolean
    interviewSessionCount: number
    hasPortfolioProjects: boolean
    portfolioProjectCount: number
  }
  entity?: ChatEntity
}

/** The route as the context reads it. */
export interface RouteLike {
  path: string
  name?: unknown
  params: Record<string, unknown>
  query: Record<string, unknown>
}

/** The shared lists other views keep, read without loading them. */
export interface WorkspaceLists {
  resumes: unknown
  jobs: unknown
  currentStudio: unknown
  interviewSessions: unknown
  portfolio: unknown
}

const DOMAIN_PREFIXES: [string, ChatDomain][] = [
  ['/resume', 'resume'],
  ['/jobs', 'job_search'],
  ['/interview', 'interview'],
  ['/portfolio', 'portfolio'],
  ['/skills', 'skills'],
  ['/automation', 'automation'],
]

function firstText(value: unknown): string | undefined {
  const candidate = Array.isArray(value) ? value.find((item) => typeof item === 'string' && item.length > 0) : value
  return typeof candidate === 'string' && candidate.length > 0 ? candidate : undefined
}

function textMembers(record: Record<string, unknown>, pick: (value: unknown) => string | undefined): Record<string, string> {
  const out: Record<string, string> = {}
  for (const [key, value] of Object.entries(record)) {
    const text = pick(value)
    if (text) out[key] = text
  }
  return out
}

/** A parameter: a non-empty text, or the first element of a list when that is one. */
function paramText(value: unknown): string | undefined {
  const candidate = Array.isArray(value) ? value[0] : value
  return typeof candidate === 'string' && candidate.length > 0 ? candidate : undefined
}

function records(value: unknown): UnknownRecord[] {
  return Array.isArray(value) ? value.filter(isRecord) : []
}

function byId(list: unknown, id: string): UnknownRecord | undefined {
  return records(list).find((item) => asText(item.id) === id)
}

function joinAt(first: string | undefined, second: string | undefined): string | undefined {
  const a = first?.trim() ?? ''
  const b = second?.trim() ?? ''
  if (a && b) return `${a} at ${b}`
  return a || b || undefined
}

function jobLabel(lists: WorkspaceLists, id: string): string | undefined {
  const job = byId(lists.jobs, id)
  return job ? joinAt(asText(job.title), asText(job.company)) : undefined
}

function currentStudioLabel(lists: WorkspaceLists): string | undefined {
  return isRecord(lists.currentStudio) ? asText(lists.currentStudio.name) : undefined
}

function sessionLabel(lists: WorkspaceLists, id: string): string | undefined {
  const session = byId(lists.interviewSessions, id)
  if (!session) return undefined
  const jobId = asText(session.jobId)
  const job = jobId ? byId(lists.jobs, jobId) : undefined
  const config = isRecord(session.config) ? session.config : {}
  const role = asText(session.role) ?? (job && asText(job.title)) ?? asText(config.roleType)
  const place = asText(session.studioName) ?? (job && asText(job.company)) ?? asText(session.studioId)
  return joinAt(role, place)
}

function withLabel(type: ChatEntityType, id: string, label: string | undefined): ChatEntity {
  const trimmed = label?.trim()
  return trimmed ? { type, id, label: trimmed } : { type, id }
}

/** The entity the user is focused on, by the first rule that applies. */
export function detectEntity(route: RouteLike, lists: WorkspaceLists): ChatEntity | undefined {
  const { path } = route
  const param = (name: string) => paramText(route.params[name])
  const query = (name: string) => firstText(route.query[name])
  const id = param('id')
  if (path.startsWith('/jobs/') && id) return withLabel('job', id, jobLabel(lists, id))
  const jobQuery = query('job')
  if (path.startsWith('/interview') && jobQuery) return withLabel('job', jobQuery, jobLabel(lists, jobQuery))
  const resumeId = id ?? query('resumeId')
  if (path.startsWith('/resume') && resumeId) {
    const resume = byId(lists.resumes, resumeId)
    return withLabel('resume', resumeId, resume ? asText(resume.name) : undefined)
  }
  if (path.startsWith('/studios/') && id) return withLabel('studio', id, currentStudioLabel(lists))
  const studio = query('studio')
  if (studio) return withLabel('studio', studio, currentStudioLabel(lists))
  const sessionId = query('id')
  if (path.startsWith('/interview/session') && sessionId) {
    return withLabel('interview_session', sessionId, sessionLabel(lists, sessionId))
  }
  if (path.startsWith('/automation/runs/') && id) return { type: 'automation_run', id }
  return undefined
}

export function domainOf(path: string): ChatDomain {
  return DOMAIN_PREFIXES.find(([prefix]) => path.startsWith(prefix))?.[1] ?? 'general'
}

function portfolioProjectCount(portfolio: unknown): number {
  if (Array.isArray(portfolio)) return portfolio.length
  return isRecord(portfolio) && Array.isArray(portfolio.projects) ? portfolio.projects.length : 0
}

/** The chat context of an HTTP chat request: where the user is and what the workspace holds. */
export function buildChatContext(route: RouteLike, lists: WorkspaceLists, source?: string): ChatContext {
  const counts = {
    resumes: records(lists.resumes).length,
    jobs: records(lists.jobs).length,
    studios: isRecord(lists.currentStudio) ? 1 : 0,
    sessions: records(lists.interviewSessions).length,
    projects: portfolioProjectCount(lists.portfolio),
  }
  const context: ChatContext = {
    source: source ?? (route.path.startsWith('/ai/chat') ? 'chat-page' : 'floating-widget'),
    domain: domainOf(route.path),
    route: {
      path: route.path,
      params: textMembers(route.params, paramText),
      query: textMembers(route.query, firstText),
      ...(typeof route.name === 'string' ? { name: route.name } : {}),
    },
    state: {
      hasResumes: counts.resumes > 0,
      resumeCount: counts.resumes,
      hasJobs: counts.jobs > 0,
      jobCount: counts.jobs,
      hasStudios: counts.studios > 0,
      studioCount: counts.studios,
      hasInterviewSessions: counts.sessions > 0,
      interviewSessionCount: counts.sessions,
      hasPortfolioProjects: counts.projects > 0,
      portfolioProjectCount: counts.projects,
    },
  }
  const entity = detectEntity(route, lists)
  if (entity) context.entity = entity
  return context
}
