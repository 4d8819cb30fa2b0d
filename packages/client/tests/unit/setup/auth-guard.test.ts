import { beforeEach, describe, expect, it } from 'vitest'
import type { RouteLocationNormalized } from 'vue-router'
import { createApiClient } from '~/core/api/api-client'
import { setApiClient } from '~/core/api/client-instance'
import { setStoredApiKey } from '~/core/auth/api-key-store'
import { authGuard } from '~/core/auth/auth-guard'
import { createMemoryValues, usePersistedValuesForTesting } from '~/core/storage/persisted-values'

/** Installs a client whose server answers the status call with `status`; returns how often it was asked. */
function serverAnswering(status: unknown | Error): () => number {
  let calls = 0
  setApiClient(
    createApiClient({
      origin: 'http://127.0.0.1:3000',
      apiKey: () => undefined,
      onUnauthorized: () => undefined,
      fetch: async () => {
        calls += 1
        if (status instanceof Error) throw status
        return new Response(JSON.stringify(status), { headers: { 'content-type': 'application/json' } })
      },
    }),
  )
  return () => calls
}

const to = (path: string) => ({ path, matched: [{}] }) as RouteLocationNormalized
const start = { path: '/', matched: [] } as unknown as RouteLocationNormalized

beforeEach(() => {
  usePersistedValuesForTesting(createMemoryValues())
  setStoredApiKey(undefined)
})

describe('authentication gate', () => {
  it.each<[string, unknown, string | undefined, true | string]>([
    ['key required, none held', { authRequired: true }, undefined, '/setup'],
    ['key required and held', { authRequired: true }, 'korvane_key', true],
    ['no key required', { authRequired: false }, undefined, true],
    ['server unreachable', new TypeError('fetch failed'), undefined, '/setup'],
    ['status without fields', {}, undefined, '/setup'],
  ])('%s', async (_name, status, key, outcome) => {
    serverAnswering(status)
    setStoredApiKey(key)
    expect(await authGuard(to('/jobs'))).toBe(outcome)
  })

  it('asks the server when a view opens, not when the open view changes its query', async () => {
    const asked = serverAnswering({ authRequired: true })
    setStoredApiKey('korvane_key')
    expect(await authGuard(to('/jobs'), start)).toBe(true)
    expect(await authGuard({ ...to('/jobs'), query: { q: 'unity' } }, to('/jobs'))).toBe(true)
    expect(asked()).toBe(1)
    // A 401 cleared the key meanwhile: the next query change still leads to setup.
    setStoredApiKey(undefined)
    expect(await authGuard({ ...to('/jobs'), query: { q: 'unit' } }, to('/jobs'))).toBe('/setup')
    expect(await authGuard(to('/studios'), to('/jobs'))).toBe('/setup')
    expect(asked()).toBe(2)
  })

  it('always lets /setup through', async () => {
    serverAnswering(new TypeError('fetch failed'))
    expect(await authGuard(to('/setup'))).toBe(true)
  })
})
