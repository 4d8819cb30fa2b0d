import { computed, ref, watch, type ComputedRef, type Ref } from 'vue'
import { useI18n } from 'vue-i18n'
import { isEmailAddress } from '~/core/records/normalizers'
import { isEmailTransportReady, normalizeEmailTransport, type EmailTransportSettings } from '~/core/settings/email-transport'
import { updateApiKeys, updateSettings, useSettingsStore } from '~/core/settings/settings-store'
import { refuseSave, runSave, type SaveState } from './save-state'

export interface EmailDeliverySection {
  emailTransportForm: Ref<EmailTransportSettings>
  emailTransportPasswordDraft: Ref<string>
  hasStoredPassword: ComputedRef<boolean>
  emailDeliveryConfigured: ComputedRef<boolean>
  saveEmailTransport: () => Promise<void>
  saveEmailPassword: () => Promise<void>
  clearEmailPassword: () => Promise<void>
}

export function useEmailDeliverySection(): EmailDeliverySection {
  const { t } = useI18n()
  const { settings } = useSettingsStore()
  const emailTransportForm = ref(normalizeEmailTransport(settings.value?.emailTransportSettings))
  const emailTransportPasswordDraft = ref('')
  const state = ref<SaveState>('idle')
  watch(settings, (record) => (emailTransportForm.value = normalizeEmailTransport(record?.emailTransportSettings)))
  const hasStoredPassword = computed(() => settings.value?.hasEmailTransportPassword === true)
  const failed = () => t('settings.emailDelivery.errors.passwordFailed')

  async function saveEmailTransport(): Promise<void> {
    const form = emailTransportForm.value
    const sender = form.fromEmail.trim()
    if (sender && !isEmailAddress(sender)) return refuseSave(state, t('settings.emailDelivery.errors.invalidSender'))
    const body = { ...form, host: form.host.trim(), username: form.username.trim(), fromEmail: sender, fromName: form.fromName.trim() }
    await runSave(state, () => updateSettings({ emailTransportSettings: body }), {
      success: t('settings.emailDelivery.saved'),
      fallback: t('settings.emailDelivery.errors.saveFailed'),
    })
  }

  async function saveEmailPassword(): Promise<void> {
    const saved = await runSave(state, () => updateApiKeys({ emailTransportPassword: emailTransportPasswordDraft.value }), {
      success: t('settings.emailDelivery.passwordSaved'),
      fallback: failed(),
    })
    if (saved) emailTransportPasswordDraft.value = ''
  }

  async function clearEmailPassword(): Promise<void> {
    await runSave(state, () => updateApiKeys({ emailTransportPassword: '' }), { success: t('settings.emailDelivery.passwordCleared'), fallback: failed() })
  }

  return {
    emailTransportForm,
    emailTransportPasswordDraft,
    hasStoredPassword,
    // The stored transport decides once there is one; before that, what is typed.
    emailDeliveryConfigured: computed(() =>
      isEmailTransportReady(
        settings.value?.emailTransportSettings ? normalizeEmailTransport(settings.value.emailTransportSettings) : emailTransportForm.value,
        hasStoredPassword.value,
      ),
    ),
    saveEmailTransport,
    saveEmailPassword,
    clearEmailPassword,
  }
}
