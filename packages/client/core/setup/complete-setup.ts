import { describeError } from '~/core/api/describe-error'
import type { AuthStatus, InitAnswer } from '~/core/auth/auth-client'
import { CLOUD_PROVIDER_IDS, DEFAULT_LOCAL_ENDPOINT, AI_PROVIDERS, providerNameKey, type AiProviderId, type CloudProviderId } from '~/core/settings/ai-providers'
import { localProviderState, type KeyTestResult } from '~/core/settings/local-provider-state'
import type { SettingsRecord } from '~/core/settings/settings-record'
import { hasCloudCredential } from '~/core/settings/settings-store'

/** What completion needs from the rest of the client; tests hand in their own. */
export interface SetupServices {
  checkAuthStatus: () => Promise<AuthStatus>
  initAuth: (setupToken: string) => Promise<InitAnswer>
  getStoredApiKey: () => string | undefined
  setStoredApiKey: (key: string | undefined) => void
  updateProfile: (profile: { name: string; currentRole?: string }) => Promise<unknown>
  testApiKey: (provider: AiProviderId, key: string, model?: string) => Promise<KeyTestResult>
  updateApiKeys: (keys: Record<string, string>) => Promise<unknown>
  settings: () => SettingsRecord | undefined
  /** Reads the stored settings once a key is held (the setup load could not read them without one). */
  loadSettings: () => Promise<unknown>
  t: (key: string, named?: Record<string, unknown>) => string
}

export interface SetupForm {
  name: string
  currentRole: string
  localModelEndpoint: string
  localModelName: string
  providerCredentials: Record<CloudProviderId, string>
  authSetupToken: string
  existingApiKey: string
}

export interface CompletionState {
  authStatus?: AuthStatus
  localTest?: KeyTestResult
}

export type CompletionOutcome = { ok: true; state: CompletionState } | { ok: false; message: string; state: CompletionState }

const INIT_FAILED = 'apiErrors.auth.initFailed'

class SetupStop extends Error {}

function typedCloudCredentials(form: SetupForm): [CloudProviderId, string][] {
  return CLOUD_PROVIDER_IDS.map((id) => [id, form.providerCredentials[id].trim()] as [CloudProviderId, string]).filter(([, key]) => key)
}

/**
 * Finishes the first-run setup: makes sure a key is held, saves the profile, checks
 * the local model and saves the provider settings. Every failure comes back as a
 * message; a minted key stays stored so a second attempt skips minting.
 */
export async function completeSetup(form: SetupForm, initial: CompletionState, services: SetupServices): Promise<CompletionOutcome> {
  const state: CompletionState = { ...initial }
  const { t } = services
  const pastedKey = form.existingApiKey.trim()
  const setupToken = form.authSetupToken.trim()
  const heldAtStart = services.getStoredApiKey()
  const name = form.name.trim()
  const currentRole = form.currentRole.trim()
  const stop = (message: string): never => {
    throw new SetupStop(message)
  }

  try {
    const status = state.authStatus ?? (state.authStatus = await services.checkAuthStatus())
    if (status.authRequired && !heldAtStart) {
      if (!status.bootstrapRequired) {
        if (!pastedKey) stop(t('setup.auth.apiKeyRequiredError'))
        services.setStoredApiKey(pastedKey)
      } else {
        if (!status.setupTokenConfigured) stop(t('setup.auth.bootstrapUnavailableDescription'))
        if (!setupToken) stop(t('setup.auth.setupTokenRequiredError'))
        let answer: InitAnswer
        try {
          answer = await services.initAuth(setupToken)
        } catch (error) {
          return stop(describeError(error, t(INIT_FAILED)))
        }
        if (!answer.apiKey?.trim()) stop(t(INIT_FAILED))
        services.setStoredApiKey(answer.apiKey)
      }
    }
    if (status.authRequired && !services.getStoredApiKey()) stop(t(INIT_FAILED))
    // Stored cloud keys decide below whether an unreachable local model may be passed over.
    if (!services.settings()) await services.loadSettings().catch(() => undefined)

    if (name) {
      try {
        await services.updateProfile(currentRole ? { name, currentRole } : { name })
      } catch (error) {
        // A pasted key that the server did not accept must not stay behind.
        if (!heldAtStart && pastedKey) services.setStoredApiKey(undefined)
        stop(describeError(error, t('setup.completeErrorFallback')))
      }
    }

    const local = localProviderState({
      endpoint: form.localModelEndpoint,
      modelName: form.localModelName,
      lastTest: state.localTest,
      diagnostic: services.settings()?.providerDiagnostics.local,
    })
    try {
      state.localTest = await services.testApiKey('local', local.endpoint, local.configuredModel || undefined)
    } catch (error) {
      stop(describeError(error, t('setup.providerTestErrorFallback')))
    }
    const typedCloud = typedCloudCredentials(form)
    const storedSettings = services.settings()
    const storedCloud = storedSettings ? hasCloudCredential(storedSettings) : false
    if (!state.localTest?.valid && typedCloud.length === 0 && !storedCloud) {
      stop(state.localTest?.message ?? t('setup.providerTestFailed', { provider: t(providerNameKey('local')) }))
    }

    const keys: Record<string, string> = {
      localModelEndpoint: form.localModelEndpoint.trim() || DEFAULT_LOCAL_ENDPOINT,
      localModelName: form.localModelName.trim(),
    }
    for (const [id, key] of typedCloud) keys[AI_PROVIDERS[id].credentialField] = key
    try {
      await services.updateApiKeys(keys)
    } catch (error) {
      stop(describeError(error, t('setup.completeErrorFallback')))
    }
    return { ok: true, state }
  } catch (error) {
    if (error instanceof SetupStop) return { ok: false, message: error.message, state }
    throw error
  }
}
