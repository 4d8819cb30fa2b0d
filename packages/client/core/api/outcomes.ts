import { isRecord } from '~/core/records/normalizers'
import type { ApiResult } from './api-result'
import { describeError } from './describe-error'

export type ToResultOutcome<T> = { ok: true; value: T } | { ok: false; error: Error }
export type SettleOutcome<T> = { status: 'fulfilled'; value: T } | { status: 'rejected'; reason: Error }

export function throwIfError(error: unknown, message: string): void {
  if (error !== null && error !== undefined && error !== false) throw new Error(message)
}

export function requireValue<T>(value: T | null | undefined, message: string): T {
  if (value === null || value === undefined) throw new Error(message)
  return value
}

export async function toResult<T>(promise: Promise<T>, fallback: string): Promise<ToResultOutcome<T>> {
  try {
    return { ok: true, value: await promise }
  } catch (rejection) {
    if (rejection instanceof Error) return { ok: false, error: rejection }
    if (typeof rejection === 'string' && rejection.trim()) return { ok: false, error: new Error(rejection) }
    return { ok: false, error: new Error(fallback) }
  }
}

function reasonOf(rejection: unknown): Error {
  if (rejection instanceof Error) return rejection
  if (typeof rejection === 'string') return new Error(rejection)
  if (typeof rejection === 'number' || typeof rejection === 'boolean') return new Error(String(rejection))
  if (rejection === null || rejection === undefined) return new Error('null rejection')
  return new Error('object rejection')
}

export async function settle<T>(promise: Promise<T>): Promise<SettleOutcome<T>> {
  const [outcome] = await Promise.allSettled([promise])
  if (!outcome) return { status: 'rejected', reason: new Error('settle produced no outcome') }
  return outcome.status === 'fulfilled' ? outcome : { status: 'rejected', reason: reasonOf(outcome.reason) }
}

/** A record with a `data` member stands for that member. */
export function unwrapData(answer: unknown): unknown {
  return isRecord(answer) && 'data' in answer ? answer.data : answer
}

export function requireAnswer(answer: unknown, message: string): unknown {
  if (!(isRecord(answer) || Array.isArray(answer))) throw new Error(message)
  if (isRecord(answer) && answer.error) throw new Error(message)
  return unwrapData(answer)
}

export function requireDataEnvelope(
  answer: unknown,
  message: string,
  mapError: (error: unknown, message: string) => string = (_error, fallback) => fallback,
): unknown {
  if (!isRecord(answer) || !('data' in answer)) throw new Error(message)
  if (answer.error) throw new Error(mapError(answer.error, message))
  return answer.data
}

/**
 * For a view's page load: the answer's data (a `data` envelope unwrapped); an
 * error answer fails with its own text, an answer without data with the fallback.
 */
export function requiredData(answer: ApiResult<unknown>, fallback: string): unknown {
  if (answer.error) throw new Error(describeError(answer.error, fallback))
  const data = unwrapData(answer.data)
  if (data === null || data === undefined) throw new Error(fallback)
  return data
}
