import type { Ref } from 'vue'
import { useApiClient } from '~/core/api/client-instance'
import { encodeSegment } from '~/core/config/api-routes'
import { isRecord } from '~/core/records/normalizers'
import { STATE_KEYS } from '~/core/state/state-keys'
import { useSharedState } from '~/core/state/shared-state'
import { withLoading } from '~/core/state/with-loading'
import { checkedAnswer, checkedData } from '~/views/resume/store-answers'
import {
  normalizeMappings,
  normalizePathway,
  normalizeReadiness,
  type Pathway,
  type ReadinessAssessment,
  type SkillCategory,
  type SkillMapping,
} from './skill-records'

const ERRORS = 'apiErrors.skills'

export interface NewMapping {
  gameExpression: string
  transferableSkill: string
  industryApplications: string[]
  confidence: number
  category: SkillCategory
}

export interface JobComparison {
  jobId: string
  jobTitle: string
  company: string
  matchScore: number
  matchingSkills: string[]
  missingSkills: string[]
}

export interface ExtractedSkill {
  gameExpression: string
  transferableSkill: string
  category: string
  confidence: number
}

function mappingsState(): Ref<SkillMapping[]> {
  return useSharedState<SkillMapping[]>(STATE_KEYS.SKILLS_MAPPINGS, () => [])
}

function underLoading<T>(operation: () => Promise<T>): Promise<T> {
  return withLoading(STATE_KEYS.SKILLS_LOADING, operation)
}

export function fetchMappings(): Promise<SkillMapping[]> {
  return underLoading(async () => {
    mappingsState().value = normalizeMappings(checkedData(await useApiClient().skills.mappings.get(), `${ERRORS}.fetchMappingsFailed`))
    return mappingsState().value
  })
}

export function addMapping(mapping: NewMapping): Promise<void> {
  return underLoading(async () => {
    const body = { ...mapping, gameExpression: mapping.gameExpression.trim(), transferableSkill: mapping.transferableSkill.trim(), demandLevel: 'medium' }
    checkedData(await useApiClient().skills.mappings.post(body), 'skillsPage.toasts.addFailed')
  })
}

export function deleteMapping(id: string): Promise<void> {
  return underLoading(async () => {
    checkedData(await useApiClient().skills.mappings({ id: encodeSegment(id) }).delete(), 'skillsPage.toasts.deleteFailed')
  })
}

/** Runs the AI analysis; the answer's data, or nothing when it carries none. */
export function analyzeSkills(): Promise<unknown> {
  return underLoading(async () => {
    const answer = await useApiClient().skills['ai-analyze'].post({})
    checkedAnswer(answer, `${ERRORS}.analyzeFailed`)
    return isRecord(answer.data) ? answer.data.data : undefined
  })
}

export function extractSkills(text: string): Promise<ExtractedSkill[]> {
  return underLoading(async () => {
    const data = checkedData(await useApiClient().skills.extract.post({ text, save: false }), `${ERRORS}.extractFailed`)
    const list = isRecord(data) && Array.isArray(data.mappings) ? data.mappings : []
    return list.flatMap((item): ExtractedSkill[] => {
      if (!isRecord(item) || typeof item.gameExpression !== 'string' || typeof item.transferableSkill !== 'string') return []
      return [
        {
          gameExpression: item.gameExpression,
          transferableSkill: item.transferableSkill,
          category: typeof item.category === 'string' ? item.category : 'technical',
          confidence: typeof item.confidence === 'number' ? item.confidence : 50,
        },
      ]
    })
  })
}

export function compareWithJob(jobId: string): Promise<JobComparison> {
  return underLoading(async () => {
    const data = checkedData(await useApiClient().skills.compare.post({ jobId }), `${ERRORS}.compareFailed`)
    const record = isRecord(data) ? data : {}
    const texts = (value: unknown) => (Array.isArray(value) ? value.filter((item): item is string => typeof item === 'string') : [])
    return {
      jobId,
      jobTitle: typeof record.jobTitle === 'string' ? record.jobTitle : '',
      company: typeof record.company === 'string' ? record.company : '',
      matchScore: typeof record.matchScore === 'number' ? record.matchScore : 0,
      matchingSkills: texts(record.matchingSkills),
      missingSkills: texts(record.missingSkills),
    }
  })
}

/** Pathways (best first) and the readiness assessment; fails when either is unusable. */
export async function fetchPathwaysAndReadiness(failure: string): Promise<{ pathways: Pathway[]; readiness: ReadinessAssessment }> {
  const api = useApiClient()
  const [pathwaysAnswer, readinessAnswer] = await Promise.all([api.skills.pathways.get(), api.skills.readiness.get()])
  const pathways = checkedAnswer(pathwaysAnswer, 'skillsPathwaysPage.errors.pathways')
  const readiness = normalizeReadiness(checkedAnswer(readinessAnswer, 'skillsPathwaysPage.errors.readiness'))
  if (!Array.isArray(pathways) || !readiness) throw new Error(failure)
  return {
    pathways: pathways.flatMap((item) => normalizePathway(item) ?? []).sort((a, b) => b.matchScore - a.matchScore),
    readiness,
  }
}

export function useSkillsStore() {
  return { mappings: mappingsState(), loading: useSharedState(STATE_KEYS.SKILLS_LOADING, () => false) }
}
