import type { App } from 'vue'
import { createRouter, createWebHistory, type Router } from 'vue-router'
import { authGuard } from '~/core/auth/auth-guard'
import { notFoundRoute, routes } from './routes'

export function createAppRouter(): Router {
  const router = createRouter({ history: createWebHistory('/'), routes: [...routes, notFoundRoute] })
  router.beforeEach((to) => (to.meta.requiresAuth ? authGuard(to) : true))
  return router
}

export function installRouter(app: App): Router {
  const router = createAppRouter()
  app.use(router)
  return router
}
