import type { z } from 'zod'
import { asText, isRecord, readJson } from '~/core/records/normalizers'
import { JOB_PROVIDER_COLLECTIONS, type JobProviderCollection, type JobProviderSettings } from '~/core/settings/job-provider-settings'
import { studioRulesSchema, taxonomyKeywordsSchema, type JobTaxonomy } from '~/core/settings/job-taxonomy'

export const PROVIDER_NUMBER_FIELDS = {
  providerTimeoutMs: [100, 60000],
  companyBoardResultLimit: [1, 200],
  gamingBoardResultLimit: [1, 200],
  greenhouseMaxPages: [1, 20],
  leverMaxPages: [1, 20],
} as const
type NumberField = keyof typeof PROVIDER_NUMBER_FIELDS
export const PROVIDER_TEXT_FIELDS = ['unknownLocationLabel', 'unknownCompanyLabel', 'greenhouseApiBaseUrl', 'leverApiBaseUrl'] as const
type TextField = (typeof PROVIDER_TEXT_FIELDS)[number]

/** The collections as the JSON texts their editors hold, in the order they are checked. */
export const COLLECTION_JSON_FIELDS: Record<JobProviderCollection, `${string}Json`> = {
  greenhouseBoards: 'greenhouseBoardsJson',
  leverCompanies: 'leverCompaniesJson',
  companyBoards: 'companyBoardsJson',
  companyBoardApiTemplates: 'companyBoardApiTemplatesJson',
  gamingPortals: 'gamingPortalsJson',
}

export type JobProviderForm = Record<NumberField, number> & Record<TextField, string> & Record<(typeof COLLECTION_JSON_FIELDS)[JobProviderCollection], string>
export interface JobTaxonomyForm {
  keywordsJson: string
  studioRulesJson: string
}

const json = (value: unknown) => JSON.stringify(value, null, 2)
const COLLECTIONS = Object.keys(COLLECTION_JSON_FIELDS) as JobProviderCollection[]

export function jobProviderFormFrom(settings: JobProviderSettings): JobProviderForm {
  const form = {} as Record<string, unknown>
  for (const field of Object.keys(PROVIDER_NUMBER_FIELDS)) form[field] = settings[field as NumberField]
  for (const field of PROVIDER_TEXT_FIELDS) form[field] = settings[field]
  for (const collection of COLLECTIONS) form[COLLECTION_JSON_FIELDS[collection]] = json(settings[collection])
  return form as JobProviderForm
}

export function jobTaxonomyFormFrom(taxonomy: JobTaxonomy): JobTaxonomyForm {
  return { keywordsJson: json(taxonomy.keywords), studioRulesJson: json(taxonomy.studioRules) }
}

const IDENTIFYING = ['board', 'token', 'slug', 'id', 'name'] as const

function hasReadyEntry(text: string): boolean {
  const value = readJson(text)
  return Array.isArray(value) && value.some((entry) => isRecord(entry) && entry.enabled === true && IDENTIFYING.some((key) => asText(entry[key])))
}

export interface PortalToggle {
  id: string
  name: string
  source: string
  fallbackUrl: string
  enabled: boolean
}

/** The portals the JSON names; unreadable JSON or a non-list gives none. */
export function portalToggles(text: string): PortalToggle[] {
  const value = readJson(text)
  if (!Array.isArray(value)) return []
  return value
    .filter(isRecord)
    .filter((entry) => asText(entry.id))
    .map((entry) => {
      const id = (entry.id as string).trim()
      return { id, name: asText(entry.name) ?? id, source: asText(entry.source) ?? id, fallbackUrl: asText(entry.fallbackUrl) ?? '', enabled: entry.enabled === true }
    })
}

/** The portals JSON with one entry's switch flipped. */
export function togglePortal(text: string, id: string): string {
  const value = readJson(text)
  if (!Array.isArray(value)) return text
  return json(value.map((entry) => (isRecord(entry) && asText(entry.id)?.trim() === id ? { ...entry, enabled: entry.enabled !== true } : entry)))
}

export function activeSourceCount(form: JobProviderForm): number {
  const portals = portalToggles(form.gamingPortalsJson).filter((portal) => portal.enabled && portal.fallbackUrl.trim()).length
  return Number(hasReadyEntry(form.greenhouseBoardsJson)) + Number(hasReadyEntry(form.leverCompaniesJson)) + portals
}

export function sourceCollectionCount(form: JobProviderForm): number {
  return COLLECTIONS.filter((collection) => form[COLLECTION_JSON_FIELDS[collection]].trim()).length
}

export function taxonomyAssetCount(form: JobTaxonomyForm): number {
  return [form.keywordsJson, form.studioRulesJson].filter((text) => text.trim()).length
}

function firstIssue(error: z.ZodError): string {
  const issue = error.issues[0]
  if (!issue) return 'failed schema validation'
  return issue.path.length ? `${issue.path.join('.')}: ${issue.message}` : issue.message
}

export type ProvidersCheck = { ok: true; providers: JobProviderSettings } | { ok: false; collection: JobProviderCollection; reason: string }

/** The job-provider settings to save, or the first collection that does not hold and why. */
export function checkJobProviderForm(form: JobProviderForm): ProvidersCheck {
  const providers = {} as Record<string, unknown>
  for (const field of Object.keys(PROVIDER_NUMBER_FIELDS)) providers[field] = form[field as NumberField]
  for (const field of PROVIDER_TEXT_FIELDS) providers[field] = form[field].trim()
  for (const collection of COLLECTIONS) {
    const value = readJson(form[COLLECTION_JSON_FIELDS[collection]])
    if (value === undefined) return { ok: false, collection, reason: 'not valid JSON' }
    const result = (JOB_PROVIDER_COLLECTIONS[collection] as z.ZodType).safeParse(value)
    if (!result.success) return { ok: false, collection, reason: firstIssue(result.error) }
    providers[collection] = result.data
  }
  return { ok: true, providers: providers as unknown as JobProviderSettings }
}

export function checkTaxonomyForm(form: JobTaxonomyForm): JobTaxonomy | undefined {
  const keywords = taxonomyKeywordsSchema.safeParse(readJson(form.keywordsJson))
  const studioRules = studioRulesSchema.safeParse(readJson(form.studioRulesJson))
  return keywords.success && studioRules.success ? { keywords: keywords.data, studioRules: studioRules.data } : undefined
}
