import { computed, ref, watch, type ComputedRef, type Ref } from 'vue'
import { useI18n } from 'vue-i18n'
import { describeError } from '~/core/api/describe-error'
import { useTheme, type ThemeName } from '~/core/records/theme'
import { SETTINGS_LANGUAGES, type NotificationSettings, type SettingsLanguage } from '~/core/settings/settings-record'
import { updateSettings, useSettingsStore } from '~/core/settings/settings-store'
import { createThemeToggle } from '~/core/shell/theme-toggle'
import { toast } from '~/core/state/toasts'
import { runSave, type SaveState } from './save-state'

export interface PreferencesSection {
  preferencesLanguage: Ref<string>
  notificationForm: Ref<NotificationSettings>
  preferencesSaveState: Ref<SaveState>
  theme: ComputedRef<ThemeName>
  languageOptions: ComputedRef<{ value: SettingsLanguage; label: string }[]>
  savePreferences: () => Promise<void>
  toggleTheme: () => Promise<void>
}

const DEFAULT_NOTIFICATIONS: NotificationSettings = { achievements: true, dailyChallenges: true, levelUp: true, jobAlerts: true }

export function localeNameKey(code: string): string {
  return `common.localeNames.${code.replace('-', '')}`
}

export function usePreferencesSection(): PreferencesSection {
  const { t } = useI18n()
  const { settings } = useSettingsStore()
  const { theme } = useTheme()
  const preferencesLanguage = ref<string>('en-US')
  const notificationForm = ref<NotificationSettings>({ ...DEFAULT_NOTIFICATIONS })
  const preferencesSaveState = ref<SaveState>('idle')

  watch(
    settings,
    (record) => {
      preferencesLanguage.value = record?.language ?? 'en-US'
      notificationForm.value = { ...(record?.notifications ?? DEFAULT_NOTIFICATIONS) }
    },
    { immediate: true },
  )

  const toggleTheme = createThemeToggle(async (next) => {
    try {
      await updateSettings({ theme: next })
    } catch (error) {
      toast.error(describeError(error, t('settings.preferences.errors.themeFailed')))
      throw error
    }
    toast.success(t('settings.preferences.themeSaved'))
  })

  async function savePreferences(): Promise<void> {
    await runSave(
      preferencesSaveState,
      () => updateSettings({ language: preferencesLanguage.value || 'en-US', notifications: { ...notificationForm.value } }),
      { success: t('settings.preferences.saved'), fallback: t('settings.preferences.errors.saveFailed') },
    )
  }

  return {
    preferencesLanguage,
    notificationForm,
    preferencesSaveState,
    theme,
    languageOptions: computed(() => SETTINGS_LANGUAGES.map((value) => ({ value, label: t(localeNameKey(value)) }))),
    savePreferences,
    toggleTheme,
  }
}
