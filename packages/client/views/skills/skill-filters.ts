import type { SkillMapping } from './skill-records'

export const TOP_MAPPINGS = 5
const DEFAULT_CONFIDENCE = 50

export function filterMappings(mappings: readonly SkillMapping[], category: string, search: string): SkillMapping[] {
  const needle = search.trim().toLowerCase()
  return mappings.filter((mapping) => {
    if (category !== 'all' && mapping.category !== category) return false
    if (!needle) return true
    return [mapping.gameExpression, mapping.transferableSkill, ...mapping.industryApplications].join(' ').toLowerCase().includes(needle)
  })
}

export interface MappingMetrics {
  total: number
  averageConfidence: number
  aiGenerated: number
  categories: number
}

export function mappingMetrics(mappings: readonly SkillMapping[]): MappingMetrics {
  const confidences = mappings.map((mapping) => (Number.isFinite(mapping.confidence) ? mapping.confidence : DEFAULT_CONFIDENCE))
  return {
    total: mappings.length,
    averageConfidence: mappings.length ? Math.round(confidences.reduce((sum, value) => sum + value, 0) / mappings.length) : 0,
    aiGenerated: mappings.filter((mapping) => mapping.aiGenerated).length,
    categories: new Set(mappings.map((mapping) => mapping.category)).size,
  }
}

export function topMappings(mappings: readonly SkillMapping[]): SkillMapping[] {
  return [...mappings].sort((a, b) => b.confidence - a.confidence).slice(0, TOP_MAPPINGS)
}
