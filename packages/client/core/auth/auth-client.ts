import { useApiClient } from '~/core/api/client-instance'
import { describeError } from '~/core/api/describe-error'
import { translate } from '~/core/i18n/translate'
import { asBoolean, isRecord } from '~/core/records/normalizers'

export interface AuthStatus {
  authRequired: boolean
  configured: boolean
  bootstrapRequired: boolean
  setupTokenConfigured: boolean
}

export interface InitAnswer {
  configured: boolean
  apiKey?: string
  message?: string
}

/** What a failed status call reads as: a key is needed and the first one must be minted. */
export const UNREACHABLE_AUTH_STATUS: AuthStatus = {
  authRequired: true,
  configured: false,
  bootstrapRequired: true,
  setupTokenConfigured: false,
}

export function normalizeAuthStatus(value: unknown): AuthStatus {
  const given = isRecord(value) ? value : {}
  return {
    authRequired: asBoolean(given.authRequired) ?? true,
    configured: asBoolean(given.configured) ?? false,
    bootstrapRequired: asBoolean(given.bootstrapRequired) ?? false,
    setupTokenConfigured: asBoolean(given.setupTokenConfigured) ?? false,
  }
}

export function normalizeInitAnswer(value: unknown): InitAnswer {
  if (!isRecord(value)) return { configured: false }
  return {
    configured: value.configured === true,
    ...(typeof value.apiKey === 'string' ? { apiKey: value.apiKey } : {}),
    ...(typeof value.message === 'string' ? { message: value.message } : {}),
  }
}

/** Never fails: a failed call reads as the unreachable status. */
export async function checkAuthStatus(): Promise<AuthStatus> {
  const answer = await useApiClient().auth.status.get()
  return answer.error ? { ...UNREACHABLE_AUTH_STATUS } : normalizeAuthStatus(answer.data)
}

export async function initAuth(setupToken: string): Promise<InitAnswer> {
  const token = setupToken.trim()
  const answer = await useApiClient().auth.init.post(token ? { setupToken: token } : undefined)
  if (answer.error) throw new Error(describeError(answer.error, translate('apiErrors.auth.initFailed')))
  return normalizeInitAnswer(answer.data)
}
