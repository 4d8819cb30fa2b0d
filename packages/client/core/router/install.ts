import type { App } from 'vue'
import { createRouter, createWebHistory, type Router, type RouteRecordRaw } from 'vue-router'
import { authGuard } from '~/core/auth/auth-guard'
import { loadRouteMessages } from '~/core/i18n/localization'
import { notFoundRoute, routes as viewRoutes } from './routes'

export function createAppRouter(routes: RouteRecordRaw[] = viewRoutes): Router {
  const router = createRouter({ history: createWebHistory('/'), routes: [...routes, notFoundRoute] })
  router.beforeEach((to, from) => (to.meta.requiresAuth ? authGuard(to, from) : true))
  // The view renders with its messages: no key shows while they load.
  router.beforeResolve((to) => loadRouteMessages(to))
  return router
}

export function installRouter(app: App): Router {
  const router = createAppRouter()
  app.use(router)
  return router
}
