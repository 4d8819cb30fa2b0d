import type { RouteLocationNormalized } from 'vue-router'
import { VIEW_PATHS } from '~/core/config/view-paths'
import { getStoredApiKey } from './api-key-store'
import { checkAuthStatus } from './auth-client'

/** Sends a key-less client to the setup view when the server wants a key. */
export async function authGuard(to: RouteLocationNormalized): Promise<true | string> {
  if (to.path === VIEW_PATHS.setup) return true
  const status = await checkAuthStatus()
  return status.authRequired && !getStoredApiKey() ? VIEW_PATHS.setup : true
}
