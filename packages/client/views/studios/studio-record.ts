import { asBoolean, asMember, asNumber, asText, asTextList, asWebUrl, isRecord } from '~/core/records/normalizers'
import { normalizeEnrichment, type JobEnrichment } from '~/views/jobs/job-record'

export const STUDIO_CATEGORIES = ['AAA', 'Indie', 'Mobile', 'VR/AR', 'Platform', 'Esports', 'International'] as const

export interface StudioCulture {
  values: string[]
  workStyle: string
  environment?: string
}

export interface StudioRecord {
  id: string
  name: string
  logo?: string
  website?: string
  description?: string
  interviewStyle?: string
  region?: string
  location: string
  size: string
  type: string
  founded?: number
  games: string[]
  technologies: string[]
  commonRoles: string[]
  benefits: string[]
  culture: StudioCulture
  remoteWork?: boolean
  category?: (typeof STUDIO_CATEGORIES)[number]
  enrichment?: JobEnrichment
}

const OPTIONAL_TEXTS = ['description', 'interviewStyle', 'region'] as const
const LINKS = ['logo', 'website'] as const

function normalizeCulture(value: unknown): StudioCulture {
  if (!isRecord(value)) return { values: [], workStyle: '' }
  const culture: StudioCulture = { values: asTextList(value.values), workStyle: asText(value.workStyle) ?? '' }
  const environment = asText(value.environment)
  if (environment) culture.environment = environment
  return culture
}

/** A studio, or nothing without a non-blank id and name. */
export function normalizeStudio(value: unknown): StudioRecord | undefined {
  if (!isRecord(value)) return undefined
  const id = asText(value.id)
  const name = asText(value.name)
  if (!id || !name) return undefined
  const studio: StudioRecord = {
    id,
    name,
    location: asText(value.location) ?? '',
    size: asText(value.size) ?? '',
    type: asText(value.type) ?? '',
    games: asTextList(value.games),
    technologies: asTextList(value.technologies),
    commonRoles: asTextList(value.commonRoles),
    benefits: asTextList(value.benefits),
    culture: normalizeCulture(value.culture),
  }
  for (const key of OPTIONAL_TEXTS) {
    const text = asText(value[key])
    if (text) studio[key] = text
  }
  for (const key of LINKS) {
    const link = asWebUrl(value[key])
    if (link) studio[key] = link
  }
  const extras: Partial<StudioRecord> = {
    founded: asNumber(value.founded),
    remoteWork: asBoolean(value.remoteWork),
    category: asMember(value.category, STUDIO_CATEGORIES),
    enrichment: normalizeEnrichment(value.enrichment),
  }
  for (const [key, extra] of Object.entries(extras)) if (extra !== undefined) Object.assign(studio, { [key]: extra })
  return studio
}

export function normalizeStudios(value: unknown): StudioRecord[] {
  return Array.isArray(value) ? value.flatMap((item) => normalizeStudio(item) ?? []) : []
}
