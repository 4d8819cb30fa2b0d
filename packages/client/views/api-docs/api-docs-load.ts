import { useApiClient } from '~/core/api/client-instance'
import { ApiError } from '~/core/api/api-result'
import { isRecord } from '~/core/records/normalizers'
import { failureState, type TesterState } from './endpoint-tester'

/** Fetches the server's OpenAPI document; the answer must be an object or list without an error. */
export async function fetchApiDocument(failure: string): Promise<unknown> {
  const answer = await useApiClient().docs.api.json.get()
  const data: unknown = answer.data
  if (answer.error || !(isRecord(data) || Array.isArray(data)) || (isRecord(data) && data.error)) {
    const error = new Error(failure) as Error & { status?: number }
    if (answer.error instanceof ApiError) error.status = answer.error.status
    throw error
  }
  return data
}

/** The view's state after a failed load, by the failure's HTTP status. */
export function loadFailureState(error: unknown): TesterState {
  return failureState(error instanceof Error && 'status' in error && typeof error.status === 'number' ? error.status : undefined)
}
