import { enableAutoUnmount, flushPromises } from '@vue/test-utils'
import { afterEach, beforeAll, beforeEach } from 'vitest'
import type { Component } from 'vue'
import { createMemoryHistory, createRouter, type Router } from 'vue-router'
import { clearSharedState } from '~/core/state/shared-state'
import { clearToasts, useToastQueue } from '~/core/state/toasts'
import { installFakeApi, useEnglish, type FakeApi, type FakeRoutes } from './fake-api'
import { mountWithApp, testI18n } from './mount'

const Blank = { template: '<div />' }

/** A router that knows the view's own path (so route params resolve) and sends everything else to a blank page. */
export function viewRouter(path: string, view: Component): Router {
  return createRouter({
    history: createMemoryHistory(),
    routes: [
      { path, component: view },
      { path: '/:any(.*)*', component: Blank },
    ],
  })
}

/** Mounts a routed view at `url` with head management, and waits for its loads. */
export async function mountView(view: Component, path: string, url: string) {
  clearToasts()
  const router = viewRouter(path, view)
  await router.push(url)
  await router.isReady()
  const wrapper = mountWithApp({ template: '<RouterView />' }, { global: { plugins: [testI18n(), router] } })
  await settle()
  return { wrapper, router }
}

export async function settle(): Promise<void> {
  for (let i = 0; i < 4; i += 1) await flushPromises()
}

export function toastMessages(): string[] {
  return useToastQueue().toasts.value.map((toast) => `${toast.type}: ${toast.message}`)
}

/**
 * Per test: a fresh page (no shared state) and a fake API answering `routes()`,
 * whose record the returned handle holds; mounted views are unmounted after each test.
 */
export function useViewTests(routes: () => FakeRoutes): FakeApi {
  const api: FakeApi = { sent: [], bodies: [], routes: {} }
  enableAutoUnmount(afterEach)
  beforeAll(useEnglish)
  beforeEach(() => {
    clearSharedState()
    installFakeApi(routes(), api)
  })
  return api
}
