import { afterEach, inject } from 'vitest'
import { createApiClient } from '~/core/api/api-client'
import { setApiClient } from '~/core/api/client-instance'
import { appCatalog } from '~/core/i18n/catalogs'
import { createLocalization, loadMessageGroups } from '~/core/i18n/localization'
import { createMemoryValues, usePersistedValuesForTesting } from '~/core/storage/persisted-values'
import { mismatch } from './api-document'

export interface FakeAnswer {
  status?: number
  body?: unknown
  /** No answer at all, as when the server is down. */
  unreachable?: boolean
}

/** Answers "METHOD /path" (query string left off); anything unrouted answers 404. */
export type FakeRoutes = Record<string, FakeAnswer | ((body: unknown, query: URLSearchParams) => FakeAnswer)>

export interface FakeApi {
  /** Every request as "METHOD /path?query". */
  sent: string[]
  /** Decoded JSON bodies, in request order. */
  bodies: unknown[]
  routes: FakeRoutes
}

const ORIGIN = 'http://127.0.0.1:3000'

// Requests no server route would answer; a test that made one fails when it ends.
const strayRequests: string[] = []
afterEach(() => {
  const stray = strayRequests.splice(0)
  if (stray.length) throw new Error(`the fake API was asked for what the server does not offer:\n${stray.join('\n')}`)
})

function checkRouteKeys(routes: FakeRoutes): void {
  const document = inject('apiDocument')
  for (const key of Object.keys(routes)) {
    const [method = '', path = ''] = key.split(' ')
    const problem = mismatch(document, method, path)
    if (problem) throw new Error(`fake route "${key}": ${problem}`)
  }
}

/**
 * Installs an API client whose requests are answered from `routes` without a network.
 * Every route and every request is checked against the server's API document.
 */
export function installFakeApi(routes: FakeRoutes = {}, into?: FakeApi): FakeApi {
  checkRouteKeys(routes)
  const fake: FakeApi = into ?? { sent: [], bodies: [], routes }
  Object.assign(fake, { sent: [], bodies: [], routes })
  setApiClient(
    createApiClient({
      origin: ORIGIN,
      apiKey: () => 'korvane_test',
      onUnauthorized: () => undefined,
      fetch: async (input, init) => {
        const url = new URL(String(input))
        const method = init?.method ?? 'GET'
        fake.sent.push(`${method} ${url.pathname}${url.search}`)
        const problem = mismatch(inject('apiDocument'), method, url.href)
        if (problem) strayRequests.push(problem)
        const body = typeof init?.body === 'string' ? JSON.parse(init.body) : undefined
        fake.bodies.push(body)
        const route = fake.routes[`${method} ${url.pathname}`]
        const answer = typeof route === 'function' ? route(body, url.searchParams) : (route ?? { status: 404, body: { message: 'Not found' } })
        if (answer.unreachable) throw new TypeError('Failed to fetch')
        return new Response(answer.body === undefined ? null : JSON.stringify(answer.body), {
          status: answer.status ?? 200,
          headers: { 'content-type': 'application/json' },
        })
      },
    }),
  )
  return fake
}

/** The whole English catalog behind `translate` in stores (in the app, each route loads its groups). */
export async function useEnglish(): Promise<void> {
  usePersistedValuesForTesting(createMemoryValues())
  await createLocalization({ defaultLocale: 'en-US', fallbackLocale: 'en-US', localeCookieKey: 'kor-locale', supportedLocales: ['en-US'] })
  await loadMessageGroups((await appCatalog()).groups)
}
