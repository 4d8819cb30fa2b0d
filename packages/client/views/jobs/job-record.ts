import { asBoolean, asDateText, asMember, asNumber, asText, asTextList, asWebUrl, isRecord, type UnknownRecord } from '~/core/records/normalizers'

export const JOB_EXPERIENCE_LEVELS = ['entry', 'junior', 'mid', 'senior', 'principal', 'director'] as const
export const JOB_TYPES = ['full-time', 'part-time', 'contract', 'internship', 'freelance'] as const
export const JOB_STUDIO_TYPES = ['AAA', 'Indie', 'Mobile', 'VR/AR', 'Platform', 'Esports', 'Unknown'] as const
export const JOB_PLATFORMS = ['PC', 'Console', 'Mobile', 'VR', 'AR', 'Web', 'Switch', 'PlayStation', 'Xbox', 'Steam'] as const
export const GAME_GENRES = [
  'Action',
  'RPG',
  'Strategy',
  'Puzzle',
  'Simulation',
  'Sports',
  'Racing',
  'Shooter',
  'Platformer',
  'Horror',
  'MMORPG',
  'MOBA',
  'Battle Royale',
  'Roguelike',
  'Sandbox',
  'Adventure',
  'Fighting',
  'Survival',
  'Card Game',
  'Casual',
  'Indie',
] as const
export const SALARY_FREQUENCIES = ['yearly', 'monthly', 'hourly'] as const
export const ENRICHMENT_PROVIDERS = ['gemini', 'claude', 'openai', 'huggingface', 'local'] as const

export type JobExperienceLevel = (typeof JOB_EXPERIENCE_LEVELS)[number]
export type JobType = (typeof JOB_TYPES)[number]
export type JobStudioType = (typeof JOB_STUDIO_TYPES)[number]
export type JobPlatform = (typeof JOB_PLATFORMS)[number]
export type GameGenre = (typeof GAME_GENRES)[number]

export interface SalaryRange {
  min: number
  max: number
  currency?: string
  frequency?: (typeof SALARY_FREQUENCIES)[number]
}

/** AI notes attached to a job. */
export interface JobEnrichment {
  summary: string
  hiringSignals: string[]
  interviewFocusAreas: string[]
  candidatePitchAngles: string[]
  provider?: (typeof ENRICHMENT_PROVIDERS)[number]
  model?: string
  updatedAt?: string
}

export interface MatchBreakdown {
  skills: number
  experience: number
  location: number
}

export interface JobRecord {
  id: string
  title: string
  company: string
  location: string
  remote: boolean
  hybrid?: boolean
  salary?: string | SalaryRange
  description?: string
  requirements: string[]
  technologies: string[]
  tags: string[]
  experienceLevel?: JobExperienceLevel
  type: JobType
  postedDate: string
  url?: string
  source?: string
  companyLogo?: string
  applicationUrl?: string
  contentHash?: string
  featured?: boolean
  studioType?: JobStudioType
  gameGenres: GameGenre[]
  platforms: JobPlatform[]
  gamingRelevance?: number
  enrichment?: JobEnrichment
  /** Score of the last AI match against the resume (0–100), when one ran. */
  matchScore?: number
  matchBreakdown?: MatchBreakdown
}

const ENRICHMENT_LIST_LENGTH = 4

function members<T extends string>(value: unknown, allowed: readonly T[]): T[] {
  return asTextList(value).filter((item): item is T => (allowed as readonly string[]).includes(item))
}

function normalizeSalary(value: unknown): JobRecord['salary'] {
  if (typeof value === 'string') return asText(value)
  if (!isRecord(value)) return undefined
  const min = asNumber(value.min)
  const max = asNumber(value.max)
  if (min === undefined || max === undefined) return undefined
  const range: SalaryRange = { min, max }
  const currency = asText(value.currency)
  const frequency = asMember(value.frequency, SALARY_FREQUENCIES)
  if (currency) range.currency = currency
  if (frequency) range.frequency = frequency
  return range
}

export function normalizeEnrichment(value: unknown): JobEnrichment | undefined {
  if (!isRecord(value)) return undefined
  const summary = asText(value.summary)
  if (!summary) return undefined
  const cut = (list: unknown) => asTextList(list).slice(0, ENRICHMENT_LIST_LENGTH)
  return {
    summary,
    hiringSignals: cut(value.hiringSignals),
    interviewFocusAreas: cut(value.interviewFocusAreas),
    candidatePitchAngles: cut(value.candidatePitchAngles),
    provider: asMember(value.provider, ENRICHMENT_PROVIDERS),
    model: asText(value.model),
    updatedAt: asDateText(value.updatedAt),
  }
}

// Match results arrive on recommendations; a score outside 0–100 is not one.
function percent(value: unknown): number | undefined {
  const number = asNumber(value)
  return number !== undefined && number >= 0 && number <= 100 ? number : undefined
}

function normalizeBreakdown(value: unknown): MatchBreakdown | undefined {
  if (!isRecord(value)) return undefined
  const skills = percent(value.skills)
  const experience = percent(value.experience)
  const location = percent(value.location)
  if (skills === undefined || experience === undefined || location === undefined) return undefined
  return { skills, experience, location }
}

function optional(record: UnknownRecord, keys: readonly string[]): Record<string, string> {
  return Object.fromEntries(keys.flatMap((key) => (asText(record[key]) ? [[key, record[key] as string]] : [])))
}

const OPTIONAL_TEXTS = ['description', 'source', 'contentHash'] as const
const LINKS = ['url', 'companyLogo', 'applicationUrl'] as const

/** A job, or nothing when it lacks a non-blank id, title, company or location. */
export function normalizeJob(value: unknown, now: () => Date = () => new Date()): JobRecord | undefined {
  if (!isRecord(value)) return undefined
  const id = asText(value.id)
  const title = asText(value.title)
  const company = asText(value.company)
  const location = asText(value.location)
  if (!id || !title || !company || !location) return undefined
  const job: JobRecord = {
    id,
    title,
    company,
    location,
    remote: asBoolean(value.remote) ?? false,
    requirements: asTextList(value.requirements),
    technologies: asTextList(value.technologies),
    tags: asTextList(value.tags),
    type: asMember(value.type, JOB_TYPES) ?? 'full-time',
    postedDate: asDateText(value.postedDate) ?? now().toISOString(),
    gameGenres: members(value.gameGenres, GAME_GENRES),
    platforms: members(value.platforms, JOB_PLATFORMS),
    ...optional(value, OPTIONAL_TEXTS),
  }
  for (const key of LINKS) {
    const link = asWebUrl(value[key])
    if (link) job[key] = link
  }
  const extras: Partial<JobRecord> = {
    hybrid: asBoolean(value.hybrid),
    salary: normalizeSalary(value.salary),
    experienceLevel: asMember(value.experienceLevel, JOB_EXPERIENCE_LEVELS),
    featured: asBoolean(value.featured),
    studioType: asMember(value.studioType, JOB_STUDIO_TYPES),
    gamingRelevance: asNumber(value.gamingRelevance),
    enrichment: normalizeEnrichment(value.enrichment),
    matchScore: percent(value.matchScore),
    matchBreakdown: normalizeBreakdown(value.breakdown),
  }
  for (const [key, extra] of Object.entries(extras)) if (extra !== undefined) Object.assign(job, { [key]: extra })
  return job
}

/** The jobs of a list, dropping anything that does not normalise. */
export function normalizeJobs(list: unknown): JobRecord[] {
  if (!Array.isArray(list)) return []
  const now = new Date()
  return list.flatMap((item) => normalizeJob(item, () => now) ?? [])
}
