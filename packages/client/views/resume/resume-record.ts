import { asBoolean, asMember, asText, asTextList, isRecord, type UnknownRecord } from '~/core/records/normalizers'

export const RESUME_TEMPLATES = ['modern', 'classic', 'creative', 'minimal', 'google-xyz', 'gaming', 'executive', 'technical'] as const
export type ResumeTemplate = (typeof RESUME_TEMPLATES)[number]

export interface PersonalInfo {
  name?: string
  email?: string
  phone?: string
  location?: string
  website?: string
  linkedIn?: string
  github?: string
  portfolio?: string
}

export interface ExperienceItem {
  title: string
  company: string
  startDate: string
  endDate?: string
  location?: string
  description?: string
  achievements: string[]
  technologies: string[]
}

export interface EducationItem {
  degree: string
  field: string
  school: string
  year: string
  gpa?: string
}

export interface ResumeProject {
  title: string
  description: string
  technologies: string[]
  link?: string
}

export interface ResumeSkills {
  technical: string[]
  soft: string[]
  gaming: string[]
}

export interface GamingExperience {
  gameEngines?: string
  platforms?: string
  genres?: string
  shippedTitles?: string
}

export interface ResumeRecord {
  id?: string
  name?: string
  summary?: string
  template: ResumeTemplate
  theme: 'dark' | 'light'
  isDefault?: boolean
  personalInfo?: PersonalInfo
  experience: ExperienceItem[]
  education: EducationItem[]
  projects: ResumeProject[]
  skills?: ResumeSkills
  gamingExperience?: GamingExperience
}

const PERSONAL_FIELDS = ['name', 'email', 'phone', 'location', 'website', 'linkedIn', 'github', 'portfolio'] as const
const GAMING_FIELDS = ['gameEngines', 'platforms', 'genres', 'shippedTitles'] as const

function textFields<K extends string>(record: UnknownRecord, fields: readonly K[]): Partial<Record<K, string>> {
  const out: Partial<Record<K, string>> = {}
  for (const field of fields) {
    const value = asText(record[field])
    if (value !== undefined) out[field] = value
  }
  return out
}

// A date the editor left empty is kept as empty text: an item saved without one must not
// vanish from the list when it is read back.
function dateText(value: unknown): string {
  return typeof value === 'string' ? value : ''
}

function listOf<T>(value: unknown, item: (record: UnknownRecord) => T | undefined): T[] {
  if (!Array.isArray(value)) return []
  return value.flatMap((entry) => {
    const normalized = isRecord(entry) ? item(entry) : undefined
    return normalized === undefined ? [] : [normalized]
  })
}

function experienceItem(record: UnknownRecord): ExperienceItem | undefined {
  const title = asText(record.title)
  const company = asText(record.company)
  if (title === undefined || company === undefined) return undefined
  return {
    title,
    company,
    startDate: dateText(record.startDate),
    ...textFields(record, ['endDate', 'location', 'description'] as const),
    achievements: asTextList(record.achievements),
    technologies: asTextList(record.technologies),
  }
}

function educationItem(record: UnknownRecord): EducationItem | undefined {
  const degree = asText(record.degree)
  const school = asText(record.school)
  if (degree === undefined || school === undefined) return undefined
  const gpa = asText(record.gpa)
  return {
    degree,
    school,
    field: typeof record.field === 'string' ? record.field : '',
    year: dateText(record.year),
    ...(gpa === undefined ? {} : { gpa }),
  }
}

function projectItem(record: UnknownRecord): ResumeProject | undefined {
  const title = asText(record.title)
  const description = asText(record.description)
  if (title === undefined || description === undefined) return undefined
  const link = asText(record.link)
  return { title, description, technologies: asTextList(record.technologies), ...(link === undefined ? {} : { link }) }
}

/** A server resume as the client uses it; nothing when the value is not a record. */
export function normalizeResume(value: unknown): ResumeRecord | undefined {
  if (!isRecord(value)) return undefined
  const resume: ResumeRecord = {
    ...textFields(value, ['id', 'name', 'summary'] as const),
    template: asMember(value.template, RESUME_TEMPLATES) ?? 'modern',
    theme: value.theme === 'dark' ? 'dark' : 'light',
    experience: listOf(value.experience, experienceItem),
    education: listOf(value.education, educationItem),
    projects: listOf(value.projects, projectItem),
  }
  const isDefault = asBoolean(value.isDefault)
  if (isDefault !== undefined) resume.isDefault = isDefault
  if (isRecord(value.personalInfo)) resume.personalInfo = textFields(value.personalInfo, PERSONAL_FIELDS)
  if (isRecord(value.skills)) {
    resume.skills = {
      technical: asTextList(value.skills.technical),
      soft: asTextList(value.skills.soft),
      gaming: asTextList(value.skills.gaming),
    }
  }
  if (isRecord(value.gamingExperience)) resume.gamingExperience = textFields(value.gamingExperience, GAMING_FIELDS)
  return resume
}

export function normalizeResumes(value: unknown): ResumeRecord[] {
  return Array.isArray(value) ? value.flatMap((item) => normalizeResume(item) ?? []) : []
}
