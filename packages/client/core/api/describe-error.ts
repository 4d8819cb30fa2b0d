import { isRecord } from '~/core/records/normalizers'
import { ApiError } from './api-result'
import { redactSecrets } from './redact-secrets'

export const UNEXPECTED_ERROR_TEXT = 'An unexpected error occurred'
export const UNKNOWN_ERROR_TEXT = 'Unknown error'

function nonBlank(value: unknown): value is string {
  return typeof value === 'string' && value.trim().length > 0
}

function recordMessage(value: unknown): string | undefined {
  return isRecord(value) && nonBlank(value.message) ? value.message : undefined
}

function rawMessage(error: unknown): string | undefined {
  if (error instanceof ApiError) return recordMessage(error.value) ?? (nonBlank(error.value) ? error.value : undefined)
  if (error instanceof Error) return nonBlank(error.message) ? error.message : undefined
  if (typeof error === 'string') return nonBlank(error) ? error : undefined
  if (!isRecord(error)) return undefined
  return recordMessage(error) ?? recordMessage(error.value)
}

/** One secret-free sentence for any failure; the fallback when nothing readable is there. */
export function describeError(error: unknown, fallback: string = UNKNOWN_ERROR_TEXT): string {
  const message = rawMessage(error)
  return message === undefined ? fallback : redactSecrets(message)
}

/** The form views use: the generic sentence unless the caller names its own. */
export function describeViewError(error: unknown, fallback: string = UNEXPECTED_ERROR_TEXT): string {
  return describeError(error, fallback)
}
