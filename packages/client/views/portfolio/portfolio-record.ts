import { asBoolean, asDateText, asNumber, asText, asTextList, isRecord } from '~/core/records/normalizers'

export const PORTFOLIO_EXPORT_TEMPLATES = ['modern', 'gaming', 'minimal', 'showcase'] as const
export type PortfolioExportTemplate = (typeof PORTFOLIO_EXPORT_TEMPLATES)[number]

export interface PortfolioMetadata {
  author?: string
  title?: string
  description?: string
  bio?: string
  email?: string
  website?: string
  social: Record<string, string>
}

export interface PortfolioProject {
  id?: string
  portfolioId?: string
  title: string
  description: string
  technologies: string[]
  tags: string[]
  platforms: string[]
  engines: string[]
  image?: string
  liveUrl?: string
  githubUrl?: string
  role?: string
  featured?: boolean
  sortOrder?: number
}

export interface PortfolioRecord {
  id?: string
  metadata?: PortfolioMetadata
  projects: PortfolioProject[]
  createdAt?: string
  updatedAt?: string
}

function texts<K extends string>(value: Record<string, unknown>, keys: readonly K[]): Partial<Record<K, string>> {
  const out: Partial<Record<K, string>> = {}
  for (const key of keys) {
    const text = asText(value[key])
    if (text !== undefined) out[key] = text
  }
  return out
}

export function normalizeProject(value: unknown): PortfolioProject | undefined {
  if (!isRecord(value)) return undefined
  const title = asText(value.title)
  const description = asText(value.description)
  if (title === undefined || description === undefined) return undefined
  const project: PortfolioProject = {
    ...texts(value, ['id', 'portfolioId', 'image', 'liveUrl', 'githubUrl', 'role'] as const),
    title,
    description,
    technologies: asTextList(value.technologies),
    tags: asTextList(value.tags),
    platforms: asTextList(value.platforms),
    engines: asTextList(value.engines),
  }
  const featured = asBoolean(value.featured)
  if (featured !== undefined) project.featured = featured
  const sortOrder = asNumber(value.sortOrder)
  if (sortOrder !== undefined) project.sortOrder = sortOrder
  return project
}

export function normalizePortfolio(value: unknown): PortfolioRecord | undefined {
  if (!isRecord(value)) return undefined
  const portfolio: PortfolioRecord = {
    projects: Array.isArray(value.projects) ? value.projects.flatMap((item) => normalizeProject(item) ?? []) : [],
  }
  const id = asText(value.id)
  if (id !== undefined) portfolio.id = id
  if (isRecord(value.metadata)) {
    const social = isRecord(value.metadata.social) ? value.metadata.social : {}
    portfolio.metadata = {
      ...texts(value.metadata, ['author', 'title', 'description', 'bio', 'email', 'website'] as const),
      social: Object.fromEntries(Object.entries(social).filter((entry): entry is [string, string] => typeof entry[1] === 'string')),
    }
  }
  for (const key of ['createdAt', 'updatedAt'] as const) {
    const stamp = asDateText(value[key])
    if (stamp !== undefined) portfolio[key] = stamp
  }
  return portfolio
}
