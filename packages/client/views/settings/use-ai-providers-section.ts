import { computed, ref, watch } from 'vue'
import { useI18n } from 'vue-i18n'
import { describeError } from '~/core/api/describe-error'
import type { AiProviderId } from '~/core/settings/ai-providers'
import type { KeyTestResult } from '~/core/settings/local-provider-state'
import { testApiKey, updateApiKeys, updateSettings, useSettingsStore } from '~/core/settings/settings-store'
import { toast } from '~/core/state/toasts'
import { apiKeysPayload, keyDraftsFrom, routingDraftFrom, routingUpdate, testValue, type KeyDrafts, type RoutingDraft } from './ai-provider-drafts'
import { runSave, type SaveState } from './save-state'

export function useAiProvidersSection() {
  const { t } = useI18n()
  const { settings } = useSettingsStore()
  const keyDrafts = ref<KeyDrafts>(keyDraftsFrom(settings.value))
  const routingDraft = ref<RoutingDraft>(routingDraftFrom(settings.value?.aiRouting))
  const testResults = ref<Partial<Record<AiProviderId, KeyTestResult>>>({})
  const testing = ref<AiProviderId | undefined>()
  const providerKeysSaveState = ref<SaveState>('idle')
  const providerRoutingSaveState = ref<SaveState>('idle')

  watch(settings, (record) => {
    keyDrafts.value = keyDraftsFrom(record)
    routingDraft.value = routingDraftFrom(record?.aiRouting)
  })

  // The preferred provider is the chat routing's provider, both ways.
  const preferredProvider = computed<AiProviderId>({
    get: () => routingDraft.value.chat.provider,
    set: (provider) => (routingDraft.value.chat.provider = provider),
  })

  async function testProvider(provider: AiProviderId): Promise<void> {
    const value = testValue(provider, keyDrafts.value)
    if (value === undefined) return
    testing.value = provider
    const others = { ...testResults.value }
    delete others[provider]
    testResults.value = others
    let result: KeyTestResult
    try {
      const model = provider === 'local' ? keyDrafts.value.localModelName.trim() : ''
      result = await testApiKey(provider, value, model || undefined)
    } catch (error) {
      result = { valid: false, diagnosticCode: 'error', availableModels: [] }
      toast.error(describeError(error, t('settings.aiProviders.errors.testFailed')))
    } finally {
      testing.value = undefined
    }
    testResults.value = { ...testResults.value, [provider]: result }
    if (result.valid) toast.success(t('settings.aiProviders.connectionSuccessful'))
    else toast.error(result.message ?? t('settings.aiProviders.connectionFailed'))
  }

  const saveApiKeys = () =>
    runSave(providerKeysSaveState, () => updateApiKeys(apiKeysPayload(keyDrafts.value)), {
      success: t('settings.aiProviders.keysSaved'),
      fallback: t('settings.aiProviders.errors.keysFailed'),
    })

  const saveRouting = () =>
    runSave(providerRoutingSaveState, () => updateSettings(routingUpdate(routingDraft.value)), {
      success: t('settings.aiProviders.routingSaved'),
      fallback: t('settings.aiProviders.errors.routingFailed'),
    })

  return {
    keyDrafts,
    routingDraft,
    testResults,
    testing,
    providerKeysSaveState,
    providerRoutingSaveState,
    preferredProvider,
    testProvider,
    saveApiKeys,
    saveRouting,
  }
}

export type AiProvidersSection = ReturnType<typeof useAiProvidersSection>
