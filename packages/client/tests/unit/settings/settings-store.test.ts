import { beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { createApiClient } from '~/core/api/api-client'
import { setApiClient } from '~/core/api/client-instance'
import { createLocalization } from '~/core/i18n/localization'
import { fetchSettings, testApiKey, updateApiKeys, useSettingsStore } from '~/core/settings/settings-store'
import { clearSharedState } from '~/core/state/shared-state'
import { createMemoryValues, usePersistedValuesForTesting } from '~/core/storage/persisted-values'

let sent: string[] = []
let settingsBody: unknown = { id: 'default', theme: 'business' }
/** When set, each settings read waits until the test lets it answer. */
let heldReads: (() => void)[] | undefined

function respond(method: string, url: string): Response {
  const json = (body: unknown, status = 200) => new Response(JSON.stringify(body), { status, headers: { 'content-type': 'application/json' } })
  if (url.endsWith('/api/settings') && method === 'GET') return json(settingsBody)
  if (url.endsWith('/api/settings/api-keys')) return json({ ok: true })
  if (url.endsWith('/api/settings/test-api-key')) return json({ message: 'A valid API key is required' }, 401)
  return json({ message: 'unexpected' }, 500)
}

beforeAll(async () => {
  usePersistedValuesForTesting(createMemoryValues())
  await createLocalization({ defaultLocale: 'en-US', fallbackLocale: 'en-US', localeCookieKey: 'kor-locale', supportedLocales: ['en-US'] })
})

beforeEach(() => {
  clearSharedState()
  sent = []
  settingsBody = { id: 'default', theme: 'business' }
  heldReads = undefined
  setApiClient(
    createApiClient({
      origin: 'http://127.0.0.1:3000',
      apiKey: () => 'k',
      onUnauthorized: () => undefined,
      fetch: async (input, init) => {
        sent.push(`${init?.method} ${String(input).replace('http://127.0.0.1:3000', '')}`)
        const response = respond(init?.method ?? 'GET', String(input))
        if (heldReads && init?.method === 'GET') await new Promise<void>((release) => heldReads!.push(release))
        return response
      },
    }),
  )
})

describe('settings store', () => {
  it('shares one request between concurrent readers and then serves the loaded record', async () => {
    const [a, b] = await Promise.all([fetchSettings(), fetchSettings()])
    await fetchSettings()
    expect(a).toBe(b)
    expect(sent).toEqual(['GET /api/settings'])
  })

  it('re-reads after a write', async () => {
    await fetchSettings()
    settingsBody = { id: 'default', hasOpenaiKey: true }
    const record = await updateApiKeys({ openaiApiKey: 'sk' })
    expect(record.hasOpenaiKey).toBe(true)
    expect(sent).toEqual(['GET /api/settings', 'PUT /api/settings/api-keys', 'GET /api/settings'])
  })

  it('keeps the answer of the latest read when an older one arrives after it', async () => {
    heldReads = []
    const older = fetchSettings()
    settingsBody = { id: 'default', theme: 'corporate' }
    const newer = fetchSettings({ force: true })
    await vi.waitFor(() => expect(heldReads).toHaveLength(2))
    heldReads[1]!()
    await newer
    heldReads[0]!()
    await older
    expect(useSettingsStore().settings.value?.theme).toBe('corporate')
  })

  it('fails a fetch without an id as an invalid payload', async () => {
    settingsBody = { theme: 'business' }
    await expect(fetchSettings()).rejects.toThrow('Invalid settings payload')
  })

  it('reads a refused key test as invalid, keeping the reason', async () => {
    expect(await testApiKey('local', 'http://localhost:11434/v1')).toEqual({
      valid: false,
      diagnosticCode: 'error',
      availableModels: [],
      message: 'A valid API key is required',
    })
  })
})
