import { computed, reactive, ref } from 'vue'
import { useI18n } from 'vue-i18n'
import { useRoute, useRouter } from 'vue-router'
import { useApiClient } from '~/core/api/client-instance'
import { describeError } from '~/core/api/describe-error'
import { getStoredApiKey, setStoredApiKey } from '~/core/auth/api-key-store'
import { checkAuthStatus, initAuth, type AuthStatus } from '~/core/auth/auth-client'
import { runtimeConfig } from '~/core/config/runtime-config'
import { updateProfile } from '~/core/profile/profile-store'
import { nextStepFlow } from '~/core/profile/next-step-flow'
import { AI_PROVIDER_IDS, CLOUD_PROVIDER_IDS, DEFAULT_LOCAL_ENDPOINT, providerNameKey, type AiProviderId } from '~/core/settings/ai-providers'
import { localProviderState, type KeyTestResult } from '~/core/settings/local-provider-state'
import type { SettingsRecord } from '~/core/settings/settings-record'
import { fetchSettings, testApiKey, updateApiKeys, useSettingsStore } from '~/core/settings/settings-store'
import { useKeyedLoad } from '~/core/state/keyed-load'
import { toast } from '~/core/state/toasts'
import { completeSetup, type SetupForm } from './complete-setup'

export const OLLAMA_WEBSITE_URL = 'https://ollama.com'

interface SetupData {
  authStatus: AuthStatus
  dashboardStats?: unknown
}

/** State and actions of the first-run wizard; the view only lays them out. */
export function useSetupWizard() {
  const { t } = useI18n()
  const router = useRouter()
  const route = useRoute()
  const api = useApiClient()
  const { settings } = useSettingsStore()

  const step = ref(1)
  const form = reactive<SetupForm>({
    name: '',
    currentRole: '',
    localModelEndpoint: DEFAULT_LOCAL_ENDPOINT,
    localModelName: '',
    providerCredentials: { gemini: '', openai: '', claude: '', huggingface: '' },
    authSetupToken: '',
    existingApiKey: '',
  })
  const testResults = reactive<Partial<Record<AiProviderId, KeyTestResult>>>({})
  const testing = ref(false)
  const testingProvider = ref<AiProviderId>()
  const saving = ref(false)

  function adoptStoredModel(record: SettingsRecord): void {
    if (record.localModelEndpoint) form.localModelEndpoint = record.localModelEndpoint
    if (record.localModelName) form.localModelName = record.localModelName
  }

  /**
   * Settings read once a pasted key is held: the stored local model replaces the form's
   * defaults unless the user typed another, so finishing setup never overwrites it.
   */
  async function loadSettingsWithKey(): Promise<void> {
    const record = await fetchSettings()
    if (form.localModelEndpoint.trim() === DEFAULT_LOCAL_ENDPOINT && !form.localModelName.trim()) adoptStoredModel(record)
  }

  async function readDashboardStats(): Promise<unknown> {
    const stats = await api.stats.dashboard.get()
    return stats.error ? undefined : stats.data
  }

  const load = useKeyedLoad<SetupData | undefined>('setup-bootstrap', async () => {
    const authStatus = await checkAuthStatus()
    if (authStatus.bootstrapRequired) {
      // In the desktop window the host made the first-run token, so step 3 needs no typing.
      form.authSetupToken ||= runtimeConfig().desktopSetupToken ?? ''
      return { authStatus }
    }
    // Without the key the server wants, settings and statistics answer 401: this is a
    // client that has no key yet, and step 3 asks for it.
    if (authStatus.authRequired && !getStoredApiKey()) return { authStatus }
    let record
    try {
      record = await fetchSettings()
    } catch (error) {
      throw new Error(describeError(error, t('apiErrors.settings.fetchFailed')))
    }
    adoptStoredModel(record)
    return { authStatus, dashboardStats: await readDashboardStats() }
  })

  const authStatus = computed(() => load.data.value?.authStatus)
  // A service that did not answer says nothing about keys: step 3 waits for it instead of
  // asking for a setup token as if this were a fresh install.
  const serviceUnreachable = computed(() => Boolean(authStatus.value?.serviceUnreachable))
  const bootstrapRequired = computed(
    () => Boolean(authStatus.value?.authRequired && authStatus.value.bootstrapRequired) && !serviceUnreachable.value,
  )
  const needsStoredApiKey = computed(
    () => Boolean(authStatus.value?.authRequired && !authStatus.value.bootstrapRequired && !getStoredApiKey()),
  )
  const providerLabels = computed(
    () => Object.fromEntries(AI_PROVIDER_IDS.map((id) => [id, t(providerNameKey(id))])) as Record<AiProviderId, string>,
  )
  const localState = computed(() =>
    localProviderState({
      endpoint: form.localModelEndpoint,
      modelName: form.localModelName,
      lastTest: testResults.local,
      diagnostic: settings.value?.providerDiagnostics.local,
    }),
  )
  const ollamaCommand = computed(() => `ollama run ${localState.value.selectedModel}`)

  async function testProvider(provider: AiProviderId): Promise<void> {
    const key = provider === 'local' ? localState.value.endpoint : form.providerCredentials[provider].trim()
    if (!key) return
    testing.value = true
    testingProvider.value = provider
    delete testResults[provider]
    const model = provider === 'local' ? localState.value.configuredModel || undefined : undefined
    const label = providerLabels.value[provider]
    try {
      const result = await testApiKey(provider, key, model)
      testResults[provider] = result
      if (result.valid) toast.success(t('setup.providerReachable', { provider: label }))
      else toast.error(result.message ?? t('setup.providerTestFailed', { provider: label }))
    } catch (error) {
      testResults[provider] = { valid: false, availableModels: [] }
      toast.error(describeError(error, t('setup.providerTestErrorFallback')))
    } finally {
      testing.value = false
      if (testingProvider.value === provider) testingProvider.value = undefined
    }
  }

  async function copyCommand(): Promise<void> {
    try {
      await navigator.clipboard.writeText(ollamaCommand.value)
      toast.success(t('setup.ollamaCommandCopied'))
    } catch (error) {
      toast.error(describeError(error, t('setup.ollamaCommandCopyFailed')))
    }
  }

  /** Asks the service again; once it answers, the gate decides where the user goes. */
  async function retryService(): Promise<void> {
    await load.refresh()
    const status = authStatus.value
    if (!status || status.serviceUnreachable) return
    if (!status.authRequired || getStoredApiKey()) await router.replace(route.redirectedFrom?.fullPath ?? '/')
  }

  async function complete(): Promise<void> {
    if (serviceUnreachable.value) {
      await retryService()
      if (serviceUnreachable.value) {
        toast.error(t('setup.serviceUnreachable.title'))
        return
      }
    }
    saving.value = true
    try {
      const outcome = await completeSetup(
        form,
        { authStatus: authStatus.value, localTest: testResults.local },
        {
          checkAuthStatus,
          initAuth,
          getStoredApiKey,
          setStoredApiKey,
          updateProfile,
          testApiKey,
          updateApiKeys,
          settings: () => settings.value,
          loadSettings: loadSettingsWithKey,
          t,
        },
      )
      if (outcome.state.localTest) testResults.local = outcome.state.localTest
      if (!outcome.ok) {
        toast.error(outcome.message)
        return
      }
      toast.success(t('setup.completeToast'))
      // Statistics could not be read before a key was held; they can now.
      const stats = load.data.value?.dashboardStats ?? (await readDashboardStats())
      const target = nextStepFlow(stats, { isProfileComplete: true, isSetupComplete: true })
      await router.push(target.primaryAction.route)
    } finally {
      saving.value = false
    }
  }

  return {
    step,
    form,
    load,
    testing,
    testingProvider,
    saving,
    serviceUnreachable,
    bootstrapRequired,
    needsStoredApiKey,
    setupTokenConfigured: computed(() => Boolean(authStatus.value?.setupTokenConfigured)),
    providerLabels,
    ollamaCommand,
    cloudProviderIds: CLOUD_PROVIDER_IDS,
    testProvider,
    copyCommand,
    retryService,
    complete,
  }
}
