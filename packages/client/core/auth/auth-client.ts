import { useApiClient } from '~/core/api/client-instance'
import { describeError } from '~/core/api/describe-error'
import { translate } from '~/core/i18n/translate'
import { asBoolean, isRecord } from '~/core/records/normalizers'

export interface AuthStatus {
  authRequired: boolean
  configured: boolean
  bootstrapRequired: boolean
  setupTokenConfigured: boolean
  /**
   * The status call got no answer at all (the local service is down or gone), as opposed
   * to an answer that refused it; set only on the failure value.
   */
  serviceUnreachable?: boolean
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
  if (!answer.error) return normalizeAuthStatus(answer.data)
  return { ...UNREACHABLE_AUTH_STATUS, serviceUnreachable: !answer.response }
}

export async function initAuth(setupToken: string): Promise<InitAnswer> {
  const token = setupToken.trim()
  const answer = await useApiClient().auth.init.post(token ? { setupToken: token } : undefined)
  if (answer.error) throw new Error(describeError(answer.error, translate('apiErrors.auth.initFailed')))
  return normalizeInitAnswer(answer.data)
}
