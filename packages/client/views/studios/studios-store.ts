import type { Ref } from 'vue'
import type { ApiResult } from '~/core/api/api-result'
import { useApiClient } from '~/core/api/client-instance'
import { encodeSegment } from '~/core/config/api-routes'
import { requireAnswer, requireValue, throwIfError } from '~/core/api/outcomes'
import type { QueryRecord } from '~/core/api/request-builder'
import { translate } from '~/core/i18n/translate'
import { isRecord } from '~/core/records/normalizers'
import { STATE_KEYS } from '~/core/state/state-keys'
import { useSharedState } from '~/core/state/shared-state'
import { withLoading } from '~/core/state/with-loading'
import { normalizeStudio, normalizeStudios, type StudioRecord } from './studio-record'

const ERRORS = 'apiErrors.studios'
const NOT_FOUND = 404

function checked(answer: ApiResult<unknown>, failureKey: string): unknown {
  const message = translate(`${ERRORS}.${failureKey}`)
  throwIfError(answer.error, message)
  return requireAnswer(answer.data, message)
}

function listState(): Ref<StudioRecord[]> {
  return useSharedState<StudioRecord[]>(STATE_KEYS.STUDIOS_LIST, () => [])
}

function currentState(): Ref<StudioRecord | undefined> {
  return useSharedState<StudioRecord | undefined>(STATE_KEYS.STUDIO_CURRENT, () => undefined)
}

function underLoading<T>(operation: () => Promise<T>): Promise<T> {
  return withLoading(STATE_KEYS.STUDIO_LOADING, operation)
}

export function searchStudios(query: QueryRecord = {}): Promise<StudioRecord[]> {
  return underLoading(async () => {
    const answer = checked(await useApiClient().studios.get({ query }), 'searchFailed')
    const list = isRecord(answer) && Array.isArray(answer.studios) ? answer.studios : answer
    listState().value = normalizeStudios(list)
    return listState().value
  })
}

/** One studio; nothing when the server does not know the id. */
export function getStudio(id: string): Promise<StudioRecord | undefined> {
  return underLoading(async () => {
    const result = await useApiClient().studios({ id: encodeSegment(id) }).get()
    if (result.status === NOT_FOUND) return undefined
    const studio = requireValue(normalizeStudio(checked(result, 'fetchFailed')), translate(`${ERRORS}.invalidPayload`))
    currentState().value = studio
    return studio
  })
}

export function useStudiosStore() {
  return {
    studios: listState(),
    current: currentState(),
    loading: useSharedState(STATE_KEYS.STUDIO_LOADING, () => false),
    searchStudios,
    getStudio,
  }
}
