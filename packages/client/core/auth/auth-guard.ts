import type { RouteLocationNormalized } from 'vue-router'
import { VIEW_PATHS } from '~/core/config/view-paths'
import { getStoredApiKey } from './api-key-store'
import { checkAuthStatus } from './auth-client'

/**
 * Sends a key-less client to the setup view when the server wants a key. A view that only
 * changes its own address query (the jobs board does on every keystroke) passed the gate when
 * it opened, so it is not asked again.
 */
export async function authGuard(to: RouteLocationNormalized, from?: RouteLocationNormalized): Promise<true | string> {
  if (to.path === VIEW_PATHS.setup) return true
  if (from && from.matched.length > 0 && from.path === to.path) return true
  const status = await checkAuthStatus()
  return status.authRequired && !getStoredApiKey() ? VIEW_PATHS.setup : true
}
