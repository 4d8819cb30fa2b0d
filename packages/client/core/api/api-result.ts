/** An error answer (or a failed request) from the local API server. */
export class ApiError extends Error {
  constructor(
    readonly status: number,
    /** The decoded error body, or the thrown network failure. */
    readonly value: unknown,
  ) {
    super(renderValue(value))
    this.name = 'ApiError'
  }
}

function renderValue(value: unknown): string {
  if (typeof value === 'string') return value
  if (value instanceof Error) return value.message
  try {
    return JSON.stringify(value) ?? String(value)
  } catch {
    return String(value)
  }
}

/** What every API client call resolves to; a call never throws. */
export type ApiResult<T> =
  | { data: T; error: null; response: Response; status: number; headers: Headers }
  | { data: null; error: ApiError; response?: Response; status: number; headers?: Headers }

export const NETWORK_FAILURE_STATUS = 503
