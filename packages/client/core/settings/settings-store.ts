import { computed, type ComputedRef, type Ref } from 'vue'
import { useApiClient } from '~/core/api/client-instance'
import { describeError } from '~/core/api/describe-error'
import { throwIfError } from '~/core/api/outcomes'
import { translate } from '~/core/i18n/translate'
import { asBoolean, asText, asTextList, isRecord, type UnknownRecord } from '~/core/records/normalizers'
import { STATE_KEYS } from '~/core/state/state-keys'
import { useSharedState } from '~/core/state/shared-state'
import { withLoading } from '~/core/state/with-loading'
import { AI_PROVIDER_IDS, type AiProviderId, type AiPurpose } from './ai-providers'
import { localProviderState, type KeyTestResult, type LocalProviderState } from './local-provider-state'
import { normalizeJsonProbe, normalizeSettings, type ProviderDiagnostic, type SettingsRecord } from './settings-record'

const ERRORS = 'apiErrors.settings'

function settingsState(): Ref<SettingsRecord | undefined> {
  return useSharedState<SettingsRecord | undefined>(STATE_KEYS.APP_SETTINGS, () => undefined)
}

let inFlight: Promise<SettingsRecord> | undefined
let latestRead = 0

async function requestSettings(): Promise<SettingsRecord> {
  const read = ++latestRead
  const answer = await useApiClient().settings.get()
  throwIfError(answer.error, translate(`${ERRORS}.fetchFailed`))
  const record = normalizeSettings(answer.data)
  if (!record) throw new Error(translate(`${ERRORS}.invalidPayload`))
  // A read started later (after a write) may have answered first: only the latest read
  // may set the record, or a slow older answer would undo the write on screen.
  if (read === latestRead) settingsState().value = record
  return record
}

/**
 * Loads the settings record; concurrent callers share one request. A forced load
 * (after a write) always asks afresh, so it never returns an answer older than the write.
 */
export function fetchSettings(options: { force?: boolean } = {}): Promise<SettingsRecord> {
  const current = settingsState().value
  if (current && !options.force) return Promise.resolve(current)
  if (inFlight && !options.force) return inFlight
  const request = withLoading(STATE_KEYS.SETTINGS_LOADING, requestSettings).finally(() => {
    if (inFlight === request) inFlight = undefined
  })
  inFlight = request
  return request
}

async function writeThenRefetch(send: () => Promise<{ error: unknown }>, failureKey: string): Promise<SettingsRecord> {
  return withLoading(STATE_KEYS.SETTINGS_LOADING, async () => {
    const answer = await send()
    throwIfError(answer.error, translate(`${ERRORS}.${failureKey}`))
    return fetchSettings({ force: true })
  })
}

export function updateSettings(partial: Record<string, unknown>): Promise<SettingsRecord> {
  return writeThenRefetch(() => useApiClient().settings.put(partial), 'updateFailed')
}

export function updateApiKeys(keys: Record<string, string>): Promise<SettingsRecord> {
  return writeThenRefetch(() => useApiClient().settings['api-keys'].put(keys), 'updateApiKeysFailed')
}

export function updateJobTaxonomy(taxonomy: Record<string, unknown>): Promise<SettingsRecord> {
  return writeThenRefetch(() => useApiClient().settings['job-taxonomy'].put(taxonomy), 'updateFailed')
}

/** The workspace backup document as the server made it. */
export function exportWorkspace(): Promise<UnknownRecord> {
  return withLoading(STATE_KEYS.SETTINGS_LOADING, async () => {
    const answer = await useApiClient().settings.export.get()
    if (answer.error) throw new Error(describeError(answer.error, translate(`${ERRORS}.exportFailed`)))
    if (!isRecord(answer.data)) throw new Error(translate(`${ERRORS}.missingResponse`))
    return answer.data
  })
}

/** Replaces the workspace with a backup document; the server's reason is kept when it refuses. */
export function importWorkspace(document: UnknownRecord): Promise<SettingsRecord> {
  return withLoading(STATE_KEYS.SETTINGS_LOADING, async () => {
    const answer = await useApiClient().settings.import.post(document)
    if (answer.error) throw new Error(describeError(answer.error, translate(`${ERRORS}.importFailed`)))
    return fetchSettings({ force: true })
  })
}

export function normalizeKeyTest(value: unknown): KeyTestResult {
  const valid = isRecord(value) ? asBoolean(value.valid) : undefined
  if (!isRecord(value) || valid === undefined) return { valid: false, diagnosticCode: 'error', availableModels: [] }
  return {
    valid,
    provider: asText(value.provider),
    diagnosticCode: asText(value.diagnosticCode),
    message: asText(value.message),
    availableModels: asTextList(value.availableModels),
    selectedModel: asText(value.selectedModel),
    jsonProbe: normalizeJsonProbe(value.jsonProbe),
  }
}

/** Never fails: an error answer reads as an invalid key. */
export async function testApiKey(provider: AiProviderId, key: string, model?: string): Promise<KeyTestResult> {
  return withLoading(STATE_KEYS.SETTINGS_LOADING, async () => {
    const answer = await useApiClient().settings['test-api-key'].post({ provider, key, ...(model ? { model } : {}) })
    if (answer.error) {
      const message = describeError(answer.error, '')
      return { valid: false, diagnosticCode: 'error', availableModels: [], ...(message ? { message } : {}) }
    }
    return normalizeKeyTest(answer.data)
  })
}

export function hasCloudCredential(record: SettingsRecord): boolean {
  return Boolean(record.hasGeminiKey || record.hasOpenaiKey || record.hasClaudeKey || record.hasHuggingfaceToken)
}

/** True when a record is loaded and neither a healthy local model nor a cloud key is there. */
export function isAiConfigIncomplete(record: SettingsRecord | undefined): boolean {
  if (!record) return false
  const localConfigured = record.hasLocalKey ?? Boolean(record.localModelEndpoint?.trim())
  const localCode = record.providerDiagnostics.local?.code
  const localHealthy = localConfigured && (localCode === undefined || localCode === 'healthy')
  return !localHealthy && !hasCloudCredential(record)
}

function validProvider(value: unknown): AiProviderId | undefined {
  return (AI_PROVIDER_IDS as readonly unknown[]).includes(value) ? (value as AiProviderId) : undefined
}

export function routingFor(record: SettingsRecord | undefined, purpose: AiPurpose): { provider: AiProviderId; model: string } {
  const entry = record?.aiRouting[purpose]
  const provider = validProvider(entry?.provider) ?? validProvider(record?.preferredProvider) ?? 'local'
  const model = entry?.model ?? (purpose === 'chat' ? record?.preferredModel : undefined) ?? ''
  return { provider, model }
}

export interface SettingsStore {
  settings: Ref<SettingsRecord | undefined>
  loading: Ref<boolean>
  aiConfigIncomplete: ComputedRef<boolean>
  providerDiagnostics: ComputedRef<Partial<Record<AiProviderId, ProviderDiagnostic>> | undefined>
  localProvider: ComputedRef<LocalProviderState>
  fetchSettings: typeof fetchSettings
  updateSettings: typeof updateSettings
  updateApiKeys: typeof updateApiKeys
  updateJobTaxonomy: typeof updateJobTaxonomy
  testApiKey: typeof testApiKey
  exportWorkspace: typeof exportWorkspace
  importWorkspace: typeof importWorkspace
  routingFor: (purpose: AiPurpose) => { provider: AiProviderId; model: string }
}

export function useSettingsStore(): SettingsStore {
  const settings = settingsState()
  return {
    settings,
    loading: useSharedState(STATE_KEYS.SETTINGS_LOADING, () => false),
    aiConfigIncomplete: computed(() => isAiConfigIncomplete(settings.value)),
    providerDiagnostics: computed(() => settings.value?.providerDiagnostics),
    localProvider: computed(() =>
      localProviderState({
        endpoint: settings.value?.localModelEndpoint,
        modelName: settings.value?.localModelName,
        diagnostic: settings.value?.providerDiagnostics.local,
      }),
    ),
    fetchSettings,
    updateSettings,
    updateApiKeys,
    updateJobTaxonomy,
    testApiKey,
    exportWorkspace,
    importWorkspace,
    routingFor: (purpose) => routingFor(settings.value, purpose),
  }
}
