import { createApiClient } from '~/core/api/api-client'
import { setApiClient } from '~/core/api/client-instance'
import { createLocalization } from '~/core/i18n/localization'
import { createMemoryValues, usePersistedValuesForTesting } from '~/core/storage/persisted-values'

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

/** Installs an API client whose requests are answered from `routes` without a network. */
export function installFakeApi(routes: FakeRoutes = {}, into?: FakeApi): FakeApi {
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

/** The English catalog behind `translate` in stores. */
export async function useEnglish(): Promise<void> {
  usePersistedValuesForTesting(createMemoryValues())
  await createLocalization({ defaultLocale: 'en-US', fallbackLocale: 'en-US', localeCookieKey: 'kor-locale', supportedLocales: ['en-US'] })
}
