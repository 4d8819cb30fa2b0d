import type { Ref } from 'vue'
import { useApiClient, requestContext } from '~/core/api/client-instance'
import { downloadFromApi } from '~/core/api/raw-requests'
import { requireValue } from '~/core/api/outcomes'
import { derivedApiPaths, encodeSegment } from '~/core/config/api-routes'
import { translate } from '~/core/i18n/translate'
import { asText, isRecord } from '~/core/records/normalizers'
import { STATE_KEYS } from '~/core/state/state-keys'
import { useSharedState } from '~/core/state/shared-state'
import { withLoading } from '~/core/state/with-loading'
import { normalizeResume, normalizeResumes, type ResumeRecord } from './resume-record'
import { checkedAnswer } from './store-answers'

const ERRORS = 'apiErrors.resumes'

export type ExportFormat = 'pdf' | 'docx'

export interface CvQuestion {
  id: string
  question: string
  category: string
}

export interface QuestionAnswer extends CvQuestion {
  answer: string
}

export interface QuestionRequest {
  targetRole: string
  studioName?: string
  experienceLevel?: string
}

function listState(): Ref<ResumeRecord[]> {
  return useSharedState<ResumeRecord[]>(STATE_KEYS.RESUME_LIST, () => [])
}

function currentState(): Ref<ResumeRecord | undefined> {
  return useSharedState<ResumeRecord | undefined>(STATE_KEYS.RESUME_CURRENT, () => undefined)
}

function underLoading<T>(operation: () => Promise<T>): Promise<T> {
  return withLoading(STATE_KEYS.RESUME_LOADING, operation)
}

function resumeNode(id: string) {
  return useApiClient().resumes({ id: encodeSegment(id) })
}

function recordOf(answer: unknown): ResumeRecord {
  return requireValue(normalizeResume(answer), translate(`${ERRORS}.invalidPayload`))
}

export function fetchResumes(): Promise<ResumeRecord[]> {
  return underLoading(async () => {
    const answer = checkedAnswer(await useApiClient().resumes.get(), `${ERRORS}.fetchListFailed`)
    listState().value = normalizeResumes(answer)
    return listState().value
  })
}

export function getResume(id: string): Promise<ResumeRecord> {
  return underLoading(async () => {
    const resume = recordOf(checkedAnswer(await resumeNode(id).get(), `${ERRORS}.fetchFailed`))
    currentState().value = resume
    return resume
  })
}

export function createResume(record: Record<string, unknown>): Promise<ResumeRecord> {
  return underLoading(async () => {
    const resume = recordOf(checkedAnswer(await useApiClient().resumes.post(record), `${ERRORS}.createFailed`))
    await fetchResumes()
    return resume
  })
}

export function updateResume(id: string, changes: Record<string, unknown>): Promise<ResumeRecord> {
  return underLoading(async () => {
    const resume = recordOf(checkedAnswer(await resumeNode(id).put(changes), `${ERRORS}.updateFailed`))
    currentState().value = resume
    await fetchResumes()
    return resume
  })
}

export function deleteResume(id: string): Promise<void> {
  return underLoading(async () => {
    checkedAnswer(await resumeNode(id).delete(), `${ERRORS}.deleteFailed`)
    if (currentState().value?.id === id) currentState().value = undefined
    await fetchResumes()
  })
}

/** Downloads the resume in the format and template; the file is named by the server. */
export function exportResume(id: string, template?: string, format?: ExportFormat): Promise<void> {
  const body: Record<string, string> = {}
  if (template) body.template = template
  if (format) body.format = format
  const fallback = `resume-${id}${format === 'docx' ? '.docx' : '.pdf'}`
  return downloadFromApi(requestContext(), derivedApiPaths.resumeExport(id), { method: 'POST', body }, fallback)
}

export function enhanceResume(id: string): Promise<ResumeRecord> {
  return underLoading(async () => {
    const resume = recordOf(checkedAnswer(await resumeNode(id)['ai-enhance'].post({}), `${ERRORS}.enhanceFailed`))
    currentState().value = resume
    await fetchResumes()
    return resume
  })
}

/** An answer that carries an error text fails with its details, else the error itself. */
function scoreFailure(answer: unknown): string | undefined {
  if (!isRecord(answer) || !answer.error) return undefined
  if (typeof answer.error === 'string') return asText(answer.details) ?? answer.error
  return translate(`${ERRORS}.scoreFailed`)
}

export function scoreResume(id: string, jobId = ''): Promise<unknown> {
  return underLoading(async () => {
    const result = await resumeNode(id)['ai-score'].post({ jobId })
    const failure = scoreFailure(result.data)
    if (failure) throw new Error(failure)
    return checkedAnswer(result, `${ERRORS}.scoreFailed`)
  })
}

/** Asks the AI for a resume analysis; the answer is not used by the workspace. */
export async function analyzeResume(resumeId: string): Promise<unknown> {
  const answer = await useApiClient().ai['analyze-resume'].post({ resumeId })
  return checkedAnswer(answer, 'apiErrors.ai.analyzeResumeFailed')
}

function isQuestion(value: unknown): value is CvQuestion {
  return isRecord(value) && typeof value.id === 'string' && typeof value.question === 'string' && typeof value.category === 'string'
}

export function generateQuestions(request: QuestionRequest): Promise<CvQuestion[]> {
  return underLoading(async () => {
    const body: Record<string, string> = { targetRole: request.targetRole.trim() }
    if (request.studioName?.trim()) body.studioName = request.studioName.trim()
    if (request.experienceLevel) body.experienceLevel = request.experienceLevel
    const answer = checkedAnswer(await useApiClient().resumes['from-questions'].generate.post(body), `${ERRORS}.fetchFailed`)
    const questions = isRecord(answer) && Array.isArray(answer.questions) ? answer.questions : []
    return questions.filter(isQuestion).map(({ id, question, category }) => ({ id, question, category }))
  })
}

/** Writes a new resume from the answers; gives its id. */
export function synthesizeResume(answers: QuestionAnswer[]): Promise<string> {
  return underLoading(async () => {
    const result = await useApiClient().resumes['from-questions'].synthesize.post({
      questionsAndAnswers: answers.map((item) => ({ id: item.id, question: item.question, answer: item.answer.trim(), category: item.category })),
    })
    if (isRecord(result.data) && result.data.error) {
      throw new Error(asText(result.data.details) ?? asText(result.data.error) ?? translate('resumeBuildPage.errors.unknown'))
    }
    const answer = checkedAnswer(result, `${ERRORS}.createFailed`)
    if (!isRecord(answer) || typeof answer.id !== 'string') throw new Error(translate('resumeBuildPage.errors.missingId'))
    await fetchResumes().catch(() => undefined)
    return answer.id
  })
}

export function useResumeStore() {
  return {
    resumes: listState(),
    current: currentState(),
    loading: useSharedState(STATE_KEYS.RESUME_LOADING, () => false),
  }
}
