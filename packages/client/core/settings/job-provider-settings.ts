import { z } from 'zod'
import { asBoolean, asNumber, asText, isRecord, type UnknownRecord } from '~/core/records/normalizers'

export const BOARD_TYPES = ['greenhouse', 'lever', 'recruitee', 'workable', 'ashby', 'smartrecruiters', 'teamtailor', 'workday'] as const
export type BoardType = (typeof BOARD_TYPES)[number]
export const GAMING_PORTAL_IDS = ['hitmarker', 'grackle', 'workwithindies', 'remotegamejobs', 'gamesjobsdirect', 'pocketgamer'] as const
export type GamingPortalId = (typeof GAMING_PORTAL_IDS)[number]

export interface GreenhouseBoard {
  board: string
  company: string
  enabled: boolean
}
export interface LeverCompany {
  slug: string
  company: string
  enabled: boolean
}
export interface CompanyBoard {
  name: string
  token: string
  type: BoardType
  enabled: boolean
  priority: number
}
export interface GamingPortal {
  id: GamingPortalId
  name: string
  source: string
  fallbackUrl: string
  enabled: boolean
}

export interface JobProviderSettings {
  providerTimeoutMs: number
  companyBoardResultLimit: number
  gamingBoardResultLimit: number
  unknownLocationLabel: string
  unknownCompanyLabel: string
  greenhouseApiBaseUrl: string
  greenhouseMaxPages: number
  greenhouseBoards: GreenhouseBoard[]
  leverApiBaseUrl: string
  leverMaxPages: number
  leverCompanies: LeverCompany[]
  companyBoardApiTemplates: Record<BoardType, string>
  companyBoards: CompanyBoard[]
  gamingPortals: GamingPortal[]
}

export const DEFAULT_BOARD_TEMPLATES: Record<BoardType, string> = {
  greenhouse: 'https://boards-api.greenhouse.io/v1/boards/{token}/jobs?content=true',
  lever: 'https://api.lever.co/v0/postings/{token}?mode=json',
  recruitee: 'https://{token}.recruitee.com/api/offers',
  workable: 'https://apply.workable.com/api/v3/accounts/{token}/jobs',
  ashby: 'https://jobs.ashbyhq.com/api/non-user-graphql?organizationSlug={token}',
  smartrecruiters: 'https://api.smartrecruiters.com/v1/companies/{token}/postings',
  teamtailor: 'https://api.teamtailor.com/v1/jobs?filter[company]={token}',
  workday: 'https://{token}.myworkdayjobs.com/wday/cxs/{token}/jobs',
}

export const DEFAULT_GAMING_PORTALS: GamingPortal[] = [
  { id: 'hitmarker', name: 'Hitmarker', source: 'hitmarker', fallbackUrl: 'https://hitmarker.net/jobs', enabled: true },
  { id: 'grackle', name: 'GrackleHQ', source: 'grackle', fallbackUrl: 'https://gracklehq.com/jobs', enabled: false },
  { id: 'workwithindies', name: 'Work With Indies', source: 'workwithindies', fallbackUrl: 'https://www.workwithindies.com/jobs', enabled: false },
  { id: 'remotegamejobs', name: 'RemoteGameJobs', source: 'remotegamejobs', fallbackUrl: 'https://remotegamejobs.com/', enabled: false },
  { id: 'gamesjobsdirect', name: 'GamesJobsDirect', source: 'gamesjobsdirect', fallbackUrl: 'https://www.gamesjobsdirect.com/', enabled: false },
  { id: 'pocketgamer', name: 'PocketGamer Jobs', source: 'pocketgamer', fallbackUrl: 'https://www.pocketgamer.biz/jobs/', enabled: false },
]

export const DEFAULT_JOB_PROVIDERS: JobProviderSettings = {
  providerTimeoutMs: 5000,
  companyBoardResultLimit: 50,
  gamingBoardResultLimit: 50,
  unknownLocationLabel: 'Unknown location',
  unknownCompanyLabel: 'Unknown company',
  greenhouseApiBaseUrl: 'https://boards-api.greenhouse.io',
  greenhouseMaxPages: 5,
  greenhouseBoards: [],
  leverApiBaseUrl: 'https://api.lever.co/v0/postings',
  leverMaxPages: 5,
  leverCompanies: [],
  companyBoardApiTemplates: DEFAULT_BOARD_TEMPLATES,
  companyBoards: [],
  gamingPortals: DEFAULT_GAMING_PORTALS,
}

const textOr = (value: unknown, fallback = '') => asText(value) ?? fallback
const records = (value: unknown): UnknownRecord[] | undefined => (Array.isArray(value) ? value.filter(isRecord) : undefined)

// Placeholder addresses of test fixtures and examples never stand as a portal's page.
function usableFallbackUrl(value: unknown): string | undefined {
  const url = asText(value)
  return url && !url.includes('.test') && !url.includes('example.com') ? url : undefined
}

function normalizePortals(value: unknown): GamingPortal[] {
  const stored = records(value) ?? []
  return DEFAULT_GAMING_PORTALS.map((portal, index) => {
    const given = stored.find((entry) => entry.id === portal.id) ?? stored[index] ?? {}
    return {
      id: portal.id,
      name: textOr(given.name, portal.name),
      source: textOr(given.source, portal.source),
      fallbackUrl: usableFallbackUrl(given.fallbackUrl) ?? portal.fallbackUrl,
      enabled: asBoolean(given.enabled) ?? portal.enabled,
    }
  })
}

export function normalizeJobProviderSettings(value: unknown): JobProviderSettings {
  const given = isRecord(value) ? value : {}
  const d = DEFAULT_JOB_PROVIDERS
  const number = (key: keyof JobProviderSettings) => asNumber(given[key]) ?? (d[key] as number)
  const templates = isRecord(given.companyBoardApiTemplates) ? given.companyBoardApiTemplates : {}
  return {
    providerTimeoutMs: number('providerTimeoutMs'),
    companyBoardResultLimit: number('companyBoardResultLimit'),
    gamingBoardResultLimit: number('gamingBoardResultLimit'),
    unknownLocationLabel: textOr(given.unknownLocationLabel, d.unknownLocationLabel),
    unknownCompanyLabel: textOr(given.unknownCompanyLabel, d.unknownCompanyLabel),
    greenhouseApiBaseUrl: textOr(given.greenhouseApiBaseUrl, d.greenhouseApiBaseUrl),
    greenhouseMaxPages: number('greenhouseMaxPages'),
    greenhouseBoards:
      records(given.greenhouseBoards)?.map((entry) => ({ board: textOr(entry.board), company: textOr(entry.company), enabled: entry.enabled === true })) ??
      d.greenhouseBoards,
    leverApiBaseUrl: textOr(given.leverApiBaseUrl, d.leverApiBaseUrl),
    leverMaxPages: number('leverMaxPages'),
    leverCompanies:
      records(given.leverCompanies)?.map((entry) => ({ slug: textOr(entry.slug), company: textOr(entry.company), enabled: entry.enabled === true })) ??
      d.leverCompanies,
    companyBoardApiTemplates: Object.fromEntries(BOARD_TYPES.map((type) => [type, textOr(templates[type], DEFAULT_BOARD_TEMPLATES[type])])) as Record<
      BoardType,
      string
    >,
    companyBoards:
      records(given.companyBoards)?.map((entry) => ({
        name: textOr(entry.name),
        token: textOr(entry.token),
        type: (BOARD_TYPES as readonly unknown[]).includes(entry.type) ? (entry.type as BoardType) : 'greenhouse',
        enabled: entry.enabled === true,
        priority: asNumber(entry.priority) ?? 0,
      })) ?? d.companyBoards,
    gamingPortals: normalizePortals(given.gamingPortals),
  }
}

const label = z.string().trim().min(1).max(120)
const httpUrl = z
  .string()
  .trim()
  .refine((text) => {
    try {
      return ['http:', 'https:'].includes(new URL(text).protocol)
    } catch {
      return false
    }
  }, 'must be a valid URL')

/** Item rules of the five collections, by the name the save message gives them. */
export const JOB_PROVIDER_COLLECTIONS = {
  greenhouseBoards: z.array(z.object({ board: label, company: label, enabled: z.boolean() })),
  leverCompanies: z.array(z.object({ slug: label, company: label, enabled: z.boolean() })),
  companyBoards: z.array(
    z.object({ name: label, token: label, type: z.enum(BOARD_TYPES), enabled: z.boolean(), priority: z.number().int().min(0).max(1000) }),
  ),
  companyBoardApiTemplates: z.object(Object.fromEntries(BOARD_TYPES.map((type) => [type, z.string().trim().min(1).max(200)])) as Record<BoardType, z.ZodString>),
  gamingPortals: z.array(z.object({ id: z.enum(GAMING_PORTAL_IDS), name: label, source: label, fallbackUrl: httpUrl, enabled: z.boolean() })),
} as const
export type JobProviderCollection = keyof typeof JOB_PROVIDER_COLLECTIONS
