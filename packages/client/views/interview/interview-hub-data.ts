import type { ApiResult } from '~/core/api/api-result'
import { useApiClient } from '~/core/api/client-instance'
import { throwIfError, unwrapData } from '~/core/api/outcomes'
import { fetchProfile } from '~/core/profile/profile-store'
import { asNumber, asText, isRecord } from '~/core/records/normalizers'
import { normalizeJobs, type JobRecord } from '~/views/jobs/job-record'
import { normalizeStudios, type StudioRecord } from '~/views/studios/studio-record'
import { HUB_JOB_LIMIT, type RoleSources } from './interview-hub'
import { fetchSessions, fetchStats } from './interview-store'

export interface ApplicationAssets {
  resumeIds: string[]
  defaultResumeId?: string
  coverLetterIds: string[]
  portfolioId?: string
  portfolioProjects: number
}

export interface HubData {
  currentRole?: string
  studios: StudioRecord[]
  jobs: JobRecord[]
  assets: ApplicationAssets
}

function listIn(answer: unknown, member: string): unknown[] {
  const value = unwrapData(answer)
  if (Array.isArray(value)) return value
  return isRecord(value) && Array.isArray(value[member]) ? (value[member] as unknown[]) : []
}

const NOT_FOUND = 404

async function answerOf(request: Promise<ApiResult<unknown>>, message: string): Promise<unknown> {
  const result = await request
  throwIfError(result.error, message)
  return result.data
}

// A server without the resume, letter or portfolio area answers 404 for its list: the user has
// none of those yet, which the checklist shows, rather than a hub that cannot open.
async function assetAnswer(request: Promise<ApiResult<unknown>>, message: string): Promise<unknown> {
  const result = await request
  if (result.status === NOT_FOUND) return []
  throwIfError(result.error, message)
  return result.data
}

function ids(list: unknown[]): string[] {
  return list.flatMap((item) => (isRecord(item) && asText(item.id) ? [item.id as string] : []))
}

async function applicationAssets(message: string): Promise<ApplicationAssets> {
  const api = useApiClient()
  const [resumes, letters, portfolio] = await Promise.all([
    assetAnswer(api.resumes.get(), message),
    assetAnswer(api['cover-letters'].get(), message),
    assetAnswer(api.portfolio.get(), message),
  ])
  const resumeList = listIn(resumes, 'resumes')
  const defaultResume = resumeList.find((item) => isRecord(item) && item.isDefault === true && asText(item.id))
  const portfolioRecord = unwrapData(portfolio)
  return {
    resumeIds: ids(resumeList),
    defaultResumeId: isRecord(defaultResume) ? (defaultResume.id as string) : undefined,
    coverLetterIds: ids(listIn(letters, 'coverLetters')),
    portfolioId: isRecord(portfolioRecord) ? asText(portfolioRecord.id) : undefined,
    portfolioProjects: isRecord(portfolioRecord) && Array.isArray(portfolioRecord.projects) ? portfolioRecord.projects.length : 0,
  }
}

/** Everything the hub needs before it shows; any failure fails the load with `message`. */
export async function loadHubData(message: string): Promise<HubData> {
  const api = useApiClient()
  const [, , profile, studios, jobs, assets] = await Promise.all([
    fetchSessions(),
    fetchStats(),
    fetchProfile(),
    answerOf(api.studios.get(), message),
    answerOf(api.jobs.get({ query: { limit: HUB_JOB_LIMIT } }), message),
    applicationAssets(message),
  ])
  return {
    currentRole: profile.currentRole,
    studios: normalizeStudios(listIn(studios, 'studios')),
    jobs: normalizeJobs(listIn(jobs, 'jobs')),
    assets,
  }
}

function titled(list: unknown[], titleKeys: string[], scoreKey: string): { title: string; score: number }[] {
  return list.flatMap((item) => {
    if (!isRecord(item)) return []
    const title = titleKeys.map((key) => asText(item[key])).find(Boolean)
    return title ? [{ title, score: asNumber(item[scoreKey]) ?? 0 }] : []
  })
}

/** Role suggestions from the skill pathways and the skills readiness. */
export async function loadRoleSignals(message: string): Promise<Pick<RoleSources, 'pathways' | 'readiness'>> {
  const api = useApiClient()
  const [pathways, readiness] = await Promise.all([answerOf(api.skills.pathways.get(), message), answerOf(api.skills.readiness.get(), message)])
  const readinessRecord = unwrapData(readiness)
  const targets = isRecord(readinessRecord) && Array.isArray(readinessRecord.targetRoleReadiness) ? readinessRecord.targetRoleReadiness : []
  return {
    pathways: titled(listIn(pathways, 'pathways'), ['title', 'name'], 'matchScore').map(({ title, score }) => ({ title, matchScore: score })),
    readiness: titled(targets, ['role', 'title', 'roleTitle'], 'readinessScore').map(({ title, score }) => ({ title, readinessScore: score })),
  }
}
