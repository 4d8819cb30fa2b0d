import { asBoolean, asMember, asNumber, asText, asTextList, isRecord, type UnknownRecord } from '~/core/records/normalizers'

export const SKILL_CATEGORIES = ['leadership', 'community', 'technical', 'creative', 'analytical', 'communication', 'project_management'] as const
export type SkillCategory = (typeof SKILL_CATEGORIES)[number]

const CATEGORY_LABEL_KEYS: Record<SkillCategory, string> = {
  leadership: 'leadership',
  community: 'community',
  technical: 'technical',
  creative: 'creative',
  analytical: 'analytical',
  communication: 'communication',
  project_management: 'projectManagement',
}

const CATEGORY_ICONS: Record<SkillCategory, string> = {
  leadership: '🤝',
  community: '👥',
  technical: '💻',
  creative: '🎨',
  analytical: '📈',
  communication: '🗣️',
  project_management: '📋',
}

/** The catalog key of a category's label; an unknown category is looked up under its own name. */
export function categoryLabelKey(key: string): string {
  return `skillsPage.categories.${CATEGORY_LABEL_KEYS[key as SkillCategory] ?? key}`
}

export function categoryIcon(key: string): string {
  return CATEGORY_ICONS[key as SkillCategory] ?? '🎮'
}

const EVIDENCE_TYPES = ['clip', 'stats', 'community', 'achievement', 'document', 'portfolio_piece', 'testimonial', 'certificate'] as const

export interface EvidenceRecord {
  id: string
  title: string
  description: string
  type: (typeof EVIDENCE_TYPES)[number]
  url?: string
  verificationStatus: 'pending' | 'verified' | 'rejected'
}

export interface SkillMapping {
  id: string
  gameExpression: string
  transferableSkill: string
  industryApplications: string[]
  evidence: EvidenceRecord[]
  confidence: number
  category: SkillCategory
  demandLevel: 'high' | 'medium' | 'low'
  verified: boolean
  aiGenerated?: boolean
}

function evidenceOf(value: unknown): EvidenceRecord | undefined {
  if (!isRecord(value)) return undefined
  const id = asText(value.id)
  const title = asText(value.title)
  const description = asText(value.description)
  if (id === undefined || title === undefined || description === undefined) return undefined
  const url = asText(value.url)
  return {
    id,
    title,
    description,
    type: asMember(value.type, EVIDENCE_TYPES) ?? 'document',
    ...(url === undefined ? {} : { url }),
    verificationStatus: asMember(value.verificationStatus, ['pending', 'verified', 'rejected'] as const) ?? 'pending',
  }
}

export function normalizeMapping(value: unknown): SkillMapping | undefined {
  if (!isRecord(value)) return undefined
  const id = asText(value.id)
  const gameExpression = asText(value.gameExpression)
  const transferableSkill = asText(value.transferableSkill)
  if (id === undefined || gameExpression === undefined || transferableSkill === undefined) return undefined
  const mapping: SkillMapping = {
    id,
    gameExpression,
    transferableSkill,
    industryApplications: asTextList(value.industryApplications),
    evidence: Array.isArray(value.evidence) ? value.evidence.flatMap((item) => evidenceOf(item) ?? []) : [],
    confidence: asNumber(value.confidence) ?? 50,
    category: asMember(value.category, SKILL_CATEGORIES) ?? 'technical',
    demandLevel: asMember(value.demandLevel, ['high', 'medium', 'low'] as const) ?? 'medium',
    verified: asBoolean(value.verified) ?? false,
  }
  const aiGenerated = asBoolean(value.aiGenerated)
  if (aiGenerated !== undefined) mapping.aiGenerated = aiGenerated
  return mapping
}

export function normalizeMappings(value: unknown): SkillMapping[] {
  return Array.isArray(value) ? value.flatMap((item) => normalizeMapping(item) ?? []) : []
}

// ---- readiness -----------------------------------------------------------------------

export const READINESS_CATEGORIES = ['technical', 'softSkills', 'industryKnowledge', 'portfolio'] as const
export type ReadinessCategory = (typeof READINESS_CATEGORIES)[number]
export const FEEDBACK_IDS = ['empty', 'early', 'developing', 'good', 'excellent'] as const

export const IMPROVEMENT_IDS = [
  'imp_tech_map',
  'imp_conf_up',
  'imp_lead_comm',
  'imp_team_examples',
  'imp_industry_research',
  'imp_role_link',
  'imp_evidence_add',
  'imp_portfolio_build',
  'imp_achievements_doc',
  'imp_transfer_strengthen',
  'imp_leadership_highlight',
  'imp_coverage_broaden',
  'imp_examples_refine',
  'imp_certs_pursue',
  'imp_network_pro',
] as const

export const NEXT_STEP_IDS = [
  'step_apply_roles',
  'step_network_industry',
  'step_prepare_interviews',
  'step_polish_linkedin',
  'step_complete_portfolio',
  'step_map_skills_15',
  'step_evidence_top',
  'step_research_targets',
  'step_map_skills_10',
  'step_start_portfolio',
  'step_evidence_abilities',
  'step_explore_pathways',
  'step_map_skills_5',
  'step_explore_categories',
  'step_learn_careers',
  'step_setup_profile',
] as const

export interface CategoryReadiness {
  score: number
  feedbackId: (typeof FEEDBACK_IDS)[number]
  strengths: string[]
  improvements: string[]
}

export interface RoleReadiness {
  roleId: string
  roleTitle: string
  readinessScore: number
  missingSkills: string[]
  matchingSkills: string[]
  recommendedActions: string[]
  timeToReady?: string
}

export interface ReadinessAssessment {
  overallScore: number
  categories: Record<ReadinessCategory, CategoryReadiness>
  improvementSuggestions: string[]
  nextSteps: string[]
  targetRoleReadiness: RoleReadiness[]
}

function knownIds(value: unknown, ids: readonly string[]): string[] {
  return asTextList(value).filter((id) => ids.includes(id))
}

function categoryReadiness(value: unknown): CategoryReadiness | undefined {
  if (!isRecord(value)) return undefined
  const score = asNumber(value.score)
  const feedbackId = asMember(value.feedbackId, FEEDBACK_IDS)
  if (score === undefined || feedbackId === undefined) return undefined
  return { score, feedbackId, strengths: asTextList(value.strengths), improvements: knownIds(value.improvements, IMPROVEMENT_IDS) }
}

function roleReadiness(value: unknown): RoleReadiness | undefined {
  if (!isRecord(value)) return undefined
  const roleId = asText(value.roleId)
  const roleTitle = asText(value.roleTitle)
  if (roleId === undefined || roleTitle === undefined) return undefined
  const timeToReady = asText(value.timeToReady)
  return {
    roleId,
    roleTitle,
    readinessScore: asNumber(value.readinessScore) ?? 0,
    missingSkills: asTextList(value.missingSkills),
    matchingSkills: asTextList(value.matchingSkills),
    recommendedActions: asTextList(value.recommendedActions),
    ...(timeToReady === undefined ? {} : { timeToReady }),
  }
}

export function normalizeReadiness(value: unknown): ReadinessAssessment | undefined {
  if (!isRecord(value) || !isRecord(value.categories)) return undefined
  const categories = {} as Record<ReadinessCategory, CategoryReadiness>
  for (const key of READINESS_CATEGORIES) {
    const category = categoryReadiness((value.categories as UnknownRecord)[key])
    if (!category) return undefined
    categories[key] = category
  }
  return {
    overallScore: asNumber(value.overallScore) ?? 0,
    categories,
    improvementSuggestions: knownIds(value.improvementSuggestions, IMPROVEMENT_IDS),
    nextSteps: knownIds(value.nextSteps, NEXT_STEP_IDS),
    targetRoleReadiness: Array.isArray(value.targetRoleReadiness) ? value.targetRoleReadiness.flatMap((item) => roleReadiness(item) ?? []) : [],
  }
}

// ---- pathways ------------------------------------------------------------------------

export interface PathwayStage {
  title: string
  duration: string
  description: string
  completed?: boolean
  current?: boolean
  requirements?: string[]
  outcomes?: string[]
}

export interface Pathway {
  id: string
  title: string
  description: string
  detailedDescription?: string
  matchScore: number
  stages: PathwayStage[]
  requiredSkills: string[]
  estimatedTimeToEntry: string
  icon?: string
  averageSalary?: { min: number; max: number; currency?: string }
  jobMarketTrend: 'growing' | 'stable' | 'declining'
}

function stageOf(value: unknown): PathwayStage | undefined {
  if (!isRecord(value)) return undefined
  const title = asText(value.title)
  const duration = asText(value.duration)
  const description = asText(value.description)
  if (title === undefined || duration === undefined || description === undefined) return undefined
  const stage: PathwayStage = { title, duration, description }
  for (const key of ['completed', 'current'] as const) {
    const flag = asBoolean(value[key])
    if (flag !== undefined) stage[key] = flag
  }
  for (const key of ['requirements', 'outcomes'] as const) {
    if (Array.isArray(value[key])) stage[key] = asTextList(value[key])
  }
  return stage
}

export function normalizePathway(value: unknown): Pathway | undefined {
  if (!isRecord(value)) return undefined
  const id = asText(value.id)
  const title = asText(value.title)
  const description = asText(value.description)
  const estimatedTimeToEntry = asText(value.estimatedTimeToEntry)
  if (id === undefined || title === undefined || description === undefined || estimatedTimeToEntry === undefined) return undefined
  const pathway: Pathway = {
    id,
    title,
    description,
    matchScore: asNumber(value.matchScore) ?? 0,
    stages: Array.isArray(value.stages) ? value.stages.flatMap((item) => stageOf(item) ?? []) : [],
    requiredSkills: asTextList(value.requiredSkills),
    estimatedTimeToEntry,
    jobMarketTrend: asMember(value.jobMarketTrend, ['growing', 'stable', 'declining'] as const) ?? 'stable',
  }
  const detailed = asText(value.detailedDescription)
  if (detailed !== undefined) pathway.detailedDescription = detailed
  const icon = asText(value.icon)
  if (icon !== undefined) pathway.icon = icon
  if (isRecord(value.averageSalary)) {
    const min = asNumber(value.averageSalary.min)
    const max = asNumber(value.averageSalary.max)
    const currency = asText(value.averageSalary.currency)
    if (min !== undefined && max !== undefined) pathway.averageSalary = { min, max, ...(currency === undefined ? {} : { currency }) }
  }
  return pathway
}

/** Readiness colour of a score: success from 80, warning from 60, else error. */
export function readinessTone(score: number): 'success' | 'warning' | 'error' {
  if (score >= 80) return 'success'
  if (score >= 60) return 'warning'
  return 'error'
}
