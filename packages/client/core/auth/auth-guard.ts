import type { RouteLocationNormalized } from 'vue-router'
import { VIEW_PATHS } from '~/core/config/view-paths'
import { getStoredApiKey } from './api-key-store'
import { checkAuthStatus } from './auth-client'

/** What the server said when the open view was entered: whether it wants a key. */
let keyRequiredByOpenView: { path: string; authRequired: boolean } | undefined

/**
 * Sends a key-less client to the setup view when the server wants a key. A view that only
 * changes its own address query (the jobs board does on every keystroke) is gated on the
 * server's answer from when it opened, so typing sends no status request; a key cleared
 * since then still leads to the setup view.
 */
export async function authGuard(to: RouteLocationNormalized, from?: RouteLocationNormalized): Promise<true | string> {
  if (to.path === VIEW_PATHS.setup) return true
  const sameView = from !== undefined && from.matched.length > 0 && from.path === to.path && keyRequiredByOpenView?.path === to.path
  const authRequired = sameView ? keyRequiredByOpenView!.authRequired : (await checkAuthStatus()).authRequired
  keyRequiredByOpenView = { path: to.path, authRequired }
  return authRequired && !getStoredApiKey() ? VIEW_PATHS.setup : true
}
