import { asBoolean, asDayOrDateText, asMember, asNumber, asText, asTextList, isRecord, type UnknownRecord } from '~/core/records/normalizers'

export const EXPERIENCE_LEVELS = ['entry', 'junior', 'mid', 'senior', 'lead', 'principal', 'director'] as const
export const REMOTE_PREFERENCES = ['onsite', 'hybrid', 'remote', 'flexible'] as const

export const ROLE_TAXONOMY = [
  'game-programming',
  'gameplay-programming',
  'engine-programming',
  'graphics-programming',
  'ai-programming',
  'ui-programming',
  'network-programming',
  'tools-programming',
  'game-design',
  'level-design',
  'narrative-design',
  'systems-design',
  'ui-ux-design',
  '3d-art',
  '2d-art',
  'concept-art',
  'character-art',
  'environment-art',
  'vfx-art',
  'animation',
  'rigging',
  'technical-art',
  'audio-design',
  'sound-engineering',
  'music-composition',
  'quality-assurance',
  'production',
  'project-management',
  'marketing',
  'community-management',
  'business-development',
  'data-analytics',
] as const
export type RoleSpecialization = (typeof ROLE_TAXONOMY)[number]

export interface ShippedTitle {
  name: string
  platforms: string[]
  releaseDate?: string
  role: string
  teamSize?: number
}

export interface GamingExperience {
  yearsInGaming?: number
  experienceLevel?: (typeof EXPERIENCE_LEVELS)[number]
  specializations: RoleSpecialization[]
  gameEngines: string[]
  platforms: string[]
  genres: string[]
  shippedTitles: ShippedTitle[]
}

export interface CareerGoals {
  desiredRoles: string[]
  preferredCompanySize: string[]
  preferredLocations: string[]
  willingToRelocate?: boolean
  remotePreference?: (typeof REMOTE_PREFERENCES)[number]
  salaryRange?: { min: number; max: number; currency?: string }
}

export interface UserProfile {
  id: string
  name: string
  email?: string
  phone?: string
  location?: string
  website?: string
  linkedin?: string
  github?: string
  summary?: string
  currentRole?: string
  currentCompany?: string
  yearsExperience?: number
  technicalSkills: string[]
  softSkills: string[]
  gamingExperience: GamingExperience
  careerGoals: CareerGoals
}

const OPTIONAL_TEXTS = [
  'email',
  'phone',
  'location',
  'website',
  'linkedin',
  'github',
  'summary',
  'currentRole',
  'currentCompany',
] as const

function normalizeShippedTitle(value: UnknownRecord): ShippedTitle {
  return {
    name: asText(value.name) ?? '',
    platforms: asTextList(value.platforms),
    releaseDate: asDayOrDateText(value.releaseDate),
    role: asText(value.role) ?? '',
    teamSize: asNumber(value.teamSize),
  }
}

function normalizeGamingExperience(value: unknown): GamingExperience {
  const given = isRecord(value) ? value : {}
  return {
    yearsInGaming: asNumber(given.yearsInGaming),
    experienceLevel: asMember(given.experienceLevel, EXPERIENCE_LEVELS),
    specializations: asTextList(given.specializations).filter((role): role is RoleSpecialization =>
      (ROLE_TAXONOMY as readonly string[]).includes(role),
    ),
    gameEngines: asTextList(given.gameEngines),
    platforms: asTextList(given.platforms),
    genres: asTextList(given.genres),
    shippedTitles: Array.isArray(given.shippedTitles) ? given.shippedTitles.filter(isRecord).map(normalizeShippedTitle) : [],
  }
}

function normalizeSalaryRange(value: unknown): CareerGoals['salaryRange'] {
  if (!isRecord(value)) return undefined
  const min = asNumber(value.min)
  const max = asNumber(value.max)
  if (min === undefined || max === undefined) return undefined
  const currency = asText(value.currency)
  return currency ? { min, max, currency } : { min, max }
}

function normalizeCareerGoals(value: unknown): CareerGoals {
  const given = isRecord(value) ? { ...value } : {}
  return {
    desiredRoles: asTextList(given.desiredRoles),
    preferredCompanySize: asTextList(given.preferredCompanySize),
    preferredLocations: asTextList(given.preferredLocations),
    willingToRelocate: asBoolean(given.willingToRelocate),
    remotePreference: asMember(given.remotePreference, REMOTE_PREFERENCES),
    salaryRange: normalizeSalaryRange(given.salaryRange),
  }
}

/** The profile, or nothing when the answer is not a plain object. */
export function normalizeUserProfile(value: unknown): UserProfile | undefined {
  if (!isRecord(value)) return undefined
  const profile: UserProfile = {
    id: asText(value.id) ?? 'default',
    name: asText(value.name) ?? '',
    yearsExperience: asNumber(value.yearsExperience),
    technicalSkills: asTextList(value.technicalSkills),
    softSkills: asTextList(value.softSkills),
    gamingExperience: normalizeGamingExperience(value.gamingExperience),
    careerGoals: normalizeCareerGoals(value.careerGoals),
  }
  for (const field of OPTIONAL_TEXTS) {
    const text = asText(value[field])
    if (text !== undefined) profile[field] = text
  }
  return profile
}
