import type { Ref } from 'vue'
import { requestContext, useApiClient } from '~/core/api/client-instance'
import { downloadFromApi } from '~/core/api/raw-requests'
import { derivedApiPaths, encodeSegment } from '~/core/config/api-routes'
import { translate } from '~/core/i18n/translate'
import { STATE_KEYS } from '~/core/state/state-keys'
import { useSharedState } from '~/core/state/shared-state'
import { toast } from '~/core/state/toasts'
import { withLoading } from '~/core/state/with-loading'
import { checkedAnswer } from '~/views/resume/store-answers'
import {
  normalizeCoverLetter,
  normalizeCoverLetters,
  normalizeGeneration,
  type CoverLetterRecord,
  type CoverLetterTemplate,
  type GenerationResult,
  type LetterSections,
} from './cover-letter-record'

const TOASTS = 'coverLetterPage.toasts'

export interface LetterChanges {
  company: string
  position: string
  template: CoverLetterTemplate
  content: LetterSections
}

export interface GenerationRequest {
  company: string
  position: string
  template: CoverLetterTemplate
  save: boolean
  resumeId?: string
  jobInfo?: { description: string }
  jobId?: string
  studioId?: string
}

function listState(): Ref<CoverLetterRecord[]> {
  return useSharedState<CoverLetterRecord[]>(STATE_KEYS.COVERLETTERS_LIST, () => [])
}

function currentState(): Ref<CoverLetterRecord | undefined> {
  return useSharedState<CoverLetterRecord | undefined>(STATE_KEYS.COVERLETTER_CURRENT, () => undefined)
}

function underLoading<T>(operation: () => Promise<T>): Promise<T> {
  return withLoading(STATE_KEYS.COVERLETTER_LOADING, operation)
}

function letterNode(id: string) {
  return useApiClient()['cover-letters']({ id: encodeSegment(id) })
}

export function fetchCoverLetters(): Promise<CoverLetterRecord[]> {
  return underLoading(async () => {
    const answer = checkedAnswer(await useApiClient()['cover-letters'].get(), `${TOASTS}.fetchFailed`)
    listState().value = normalizeCoverLetters(answer)
    return listState().value
  })
}

/** One letter, which becomes the current one; nothing (after an error toast) when the answer is no letter. */
export function getCoverLetter(id: string): Promise<CoverLetterRecord | undefined> {
  return underLoading(async () => {
    const letter = normalizeCoverLetter(checkedAnswer(await letterNode(id).get(), `${TOASTS}.loadFailed`))
    if (!letter) {
      toast.error(translate(`${TOASTS}.loadFailed`))
      return undefined
    }
    currentState().value = letter
    return letter
  })
}

export function updateCoverLetter(id: string, changes: LetterChanges): Promise<CoverLetterRecord | undefined> {
  return underLoading(async () => {
    const letter = normalizeCoverLetter(checkedAnswer(await letterNode(id).put(changes), `${TOASTS}.saveFailed`))
    if (letter) currentState().value = letter
    await fetchCoverLetters()
    return letter
  })
}

export function deleteCoverLetter(id: string): Promise<void> {
  return underLoading(async () => {
    checkedAnswer(await letterNode(id).delete(), `${TOASTS}.deleteFailed`)
    if (currentState().value?.id === id) currentState().value = undefined
    await fetchCoverLetters()
  })
}

export function generateCoverLetter(request: GenerationRequest): Promise<GenerationResult | undefined> {
  return underLoading(async () => {
    const answer = checkedAnswer(await useApiClient()['cover-letters'].generate.post(request), `${TOASTS}.generateFailed`)
    if (request.save) await fetchCoverLetters()
    return normalizeGeneration(answer)
  })
}

export function exportCoverLetter(id: string, format?: 'pdf' | 'docx', template?: CoverLetterTemplate): Promise<void> {
  const body: Record<string, string> = {}
  if (format) body.format = format
  if (template) body.template = template
  const fallback = `cover-letter-${id}${format === 'docx' ? '.docx' : '.pdf'}`
  return downloadFromApi(requestContext(), derivedApiPaths.coverLetterExport(id), { method: 'POST', body }, fallback)
}

export function useCoverLetterStore() {
  return {
    letters: listState(),
    current: currentState(),
    loading: useSharedState(STATE_KEYS.COVERLETTER_LOADING, () => false),
  }
}
