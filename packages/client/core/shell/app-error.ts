/** What the error page shows: a status code and a message. */
export interface AppError {
  statusCode?: number
  statusMessage?: string
  message?: string
}

export const DEFAULT_ERROR_STATUS = 500
export const NOT_FOUND_STATUS = 404

export function notFoundError(path: string): AppError {
  return { statusCode: NOT_FOUND_STATUS, statusMessage: `Page not found: ${path}` }
}

/** Any thrown value as an error the page can show. */
export function toAppError(value: unknown): AppError {
  if (value instanceof Error) return { message: value.message }
  if (typeof value === 'string') return { message: value }
  return {}
}
