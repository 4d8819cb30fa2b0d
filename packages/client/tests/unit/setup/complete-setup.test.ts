import { describe, expect, it, vi } from 'vitest'
import type { AuthStatus } from '~/core/auth/auth-client'
import { normalizeSettings } from '~/core/settings/settings-record'
import { completeSetup, type SetupForm, type SetupServices } from '~/core/setup/complete-setup'

const T: Record<string, string> = {
  'setup.auth.apiKeyRequiredError': 'Paste the existing API key to finish setup.',
  'setup.auth.bootstrapUnavailableDescription': 'An operator must set KOR_AUTH_SETUP_TOKEN before auth bootstrap can run on this installation.',
  'setup.auth.setupTokenRequiredError': 'Enter the setup token to initialize the first API key.',
  'apiErrors.auth.initFailed': 'Failed to init auth',
  'setup.completeErrorFallback': 'Failed to complete setup',
  'setup.providerTestErrorFallback': 'Failed to test provider',
  'setup.providerTestFailed': '{provider} test failed',
  'aiProviderCatalog.local.name': 'Local Model',
}

const BOOTSTRAP: AuthStatus = { authRequired: true, configured: false, bootstrapRequired: true, setupTokenConfigured: true }
const CONFIGURED: AuthStatus = { authRequired: true, configured: true, bootstrapRequired: false, setupTokenConfigured: false }

function form(fields: Partial<SetupForm> = {}): SetupForm {
  return {
    name: 'Ada',
    currentRole: '',
    localModelEndpoint: 'http://localhost:11434/v1',
    localModelName: '',
    providerCredentials: { gemini: '', openai: '', claude: '', huggingface: '' },
    authSetupToken: '',
    existingApiKey: '',
    ...fields,
  }
}

function services(overrides: Partial<SetupServices> = {}) {
  let held: string | undefined
  const calls: string[] = []
  const base: SetupServices = {
    checkAuthStatus: vi.fn(async () => BOOTSTRAP),
    initAuth: vi.fn(async () => ({ configured: true, apiKey: 'korvane_minted' })),
    getStoredApiKey: () => held,
    setStoredApiKey: (key) => {
      held = key
      calls.push(`key:${key ?? 'none'}`)
    },
    updateProfile: vi.fn(async (profile) => calls.push(`profile:${JSON.stringify(profile)}`)),
    testApiKey: vi.fn(async () => ({ valid: true, availableModels: [] })),
    updateApiKeys: vi.fn(async (keys) => calls.push(`keys:${JSON.stringify(keys)}`)),
    settings: () => undefined,
    loadSettings: vi.fn(async () => undefined),
    t: (key, named) => (T[key] ?? key).replace('{provider}', String(named?.provider ?? '')),
    ...overrides,
  }
  return { services: base, calls, held: () => held }
}

describe('completeSetup', () => {
  it('mints a key from the setup token, saves the profile, checks the model and saves the keys', async () => {
    const { services: s, calls } = services()
    const outcome = await completeSetup(
      form({ authSetupToken: ' token ', currentRole: ' Designer ', providerCredentials: { gemini: ' g ', openai: '', claude: '', huggingface: '' } }),
      { authStatus: BOOTSTRAP },
      s,
    )
    expect(outcome.ok).toBe(true)
    expect(s.initAuth).toHaveBeenCalledWith('token')
    expect(calls).toEqual([
      'key:korvane_minted',
      'profile:{"name":"Ada","currentRole":"Designer"}',
      'keys:{"localModelEndpoint":"http://localhost:11434/v1","localModelName":"","geminiApiKey":"g"}',
    ])
  })

  it.each<[string, AuthStatus, Partial<SetupForm>, string]>([
    ['token missing', BOOTSTRAP, {}, 'Enter the setup token to initialize the first API key.'],
    ['no token configured', { ...BOOTSTRAP, setupTokenConfigured: false }, { authSetupToken: 't' }, 'An operator must set KOR_AUTH_SETUP_TOKEN before auth bootstrap can run on this installation.'],
    ['configured server, nothing pasted', CONFIGURED, {}, 'Paste the existing API key to finish setup.'],
  ])('stops when %s', async (_name, status, fields, message) => {
    const { services: s } = services()
    const outcome = await completeSetup(form(fields), { authStatus: status }, s)
    expect(outcome).toMatchObject({ ok: false, message })
    expect(s.updateProfile).not.toHaveBeenCalled()
  })

  it('shows the server message for a wrong token and stores nothing', async () => {
    const { services: s, held } = services({
      initAuth: vi.fn(async () => {
        throw new Error('Invalid setup token')
      }),
    })
    const outcome = await completeSetup(form({ authSetupToken: 'bad' }), { authStatus: BOOTSTRAP }, s)
    expect(outcome).toMatchObject({ ok: false, message: 'Invalid setup token' })
    expect(held()).toBeUndefined()
  })

  it('fails when the init answer holds no key', async () => {
    const { services: s } = services({ initAuth: vi.fn(async () => ({ configured: true })) })
    expect(await completeSetup(form({ authSetupToken: 't' }), { authStatus: BOOTSTRAP }, s)).toMatchObject({ ok: false, message: 'Failed to init auth' })
  })

  it('removes a pasted key again when the profile save fails', async () => {
    const { services: s, held } = services({
      updateProfile: vi.fn(async () => {
        throw new Error('Invalid API key')
      }),
    })
    const outcome = await completeSetup(form({ existingApiKey: ' korvane_pasted ' }), { authStatus: CONFIGURED }, s)
    expect(outcome).toMatchObject({ ok: false, message: 'Invalid API key' })
    expect(held()).toBeUndefined()
  })

  it('keeps a minted key when a later step fails, so a retry skips minting', async () => {
    const { services: s, held } = services({ testApiKey: vi.fn(async () => ({ valid: false, availableModels: [] })) })
    const first = await completeSetup(form({ authSetupToken: 't' }), { authStatus: BOOTSTRAP }, s)
    expect(first).toMatchObject({ ok: false, message: 'Local Model test failed' })
    expect(held()).toBe('korvane_minted')
    await completeSetup(form({ authSetupToken: 't' }), { authStatus: BOOTSTRAP }, s)
    expect(s.initAuth).toHaveBeenCalledTimes(1)
  })

  it('goes on past an unreachable local model when a cloud key is typed or stored', async () => {
    const invalid = vi.fn(async () => ({ valid: false, message: 'connection refused', availableModels: [] }))
    const typed = services({ testApiKey: invalid })
    const cloud = { gemini: '', openai: 'sk', claude: '', huggingface: '' }
    expect((await completeSetup(form({ providerCredentials: cloud }), { authStatus: { ...CONFIGURED, authRequired: false } }, typed.services)).ok).toBe(true)
    const stored = services({ testApiKey: invalid, settings: () => normalizeSettings({ id: 's', hasClaudeKey: true }) })
    expect((await completeSetup(form(), { authStatus: { ...CONFIGURED, authRequired: false } }, stored.services)).ok).toBe(true)
    const none = services({ testApiKey: invalid })
    expect(await completeSetup(form(), { authStatus: { ...CONFIGURED, authRequired: false } }, none.services)).toMatchObject({ ok: false, message: 'connection refused' })
  })

  it('reads the stored settings once a pasted key is held, so a stored cloud key still counts', async () => {
    let loaded: ReturnType<typeof normalizeSettings>
    const { services: s, held } = services({
      testApiKey: vi.fn(async () => ({ valid: false, message: 'connection refused', availableModels: [] })),
      settings: () => loaded,
      loadSettings: vi.fn(async () => {
        expect(held()).toBe('korvane_pasted')
        loaded = normalizeSettings({ id: 's', hasGeminiKey: true })
      }),
    })
    const outcome = await completeSetup(form({ existingApiKey: 'korvane_pasted' }), { authStatus: CONFIGURED }, s)
    expect(outcome.ok).toBe(true)
    expect(s.loadSettings).toHaveBeenCalledOnce()
  })

  it('skips key handling when no key is required and the profile save without a name', async () => {
    const { services: s, calls } = services()
    const outcome = await completeSetup(form({ name: '  ', localModelName: ' llama3.2 ' }), { authStatus: { ...CONFIGURED, authRequired: false } }, s)
    expect(outcome.ok).toBe(true)
    expect(calls.some((call) => call.startsWith('key:') || call.startsWith('profile:'))).toBe(false)
    expect(s.testApiKey).toHaveBeenCalledWith('local', 'http://localhost:11434/v1', 'llama3.2')
  })

  it('asks for the status when none was loaded', async () => {
    const { services: s } = services({ checkAuthStatus: vi.fn(async () => ({ ...CONFIGURED, authRequired: false })) })
    const outcome = await completeSetup(form(), {}, s)
    expect(outcome.state.authStatus?.authRequired).toBe(false)
    expect(s.checkAuthStatus).toHaveBeenCalledOnce()
  })
})
