import { computed, ref, watch, type ComputedRef, type Ref } from 'vue'
import { useI18n } from 'vue-i18n'
import { AUTOMATION_BROWSERS, normalizeAutomationSettings, type AutomationSettings } from '~/core/settings/automation-settings'
import { updateSettings, useSettingsStore } from '~/core/settings/settings-store'
import { runSave, type SaveState } from './save-state'

export interface AutomationSection {
  /** Defaults merged with the stored automation settings; job providers ride along. */
  automationForm: Ref<AutomationSettings>
  automationBrowserOptions: ComputedRef<{ value: string; label: string }[]>
  saveAutomation: () => Promise<boolean>
}

export function useAutomationSection(): AutomationSection {
  const { t } = useI18n()
  const { settings } = useSettingsStore()
  const automationForm = ref(normalizeAutomationSettings(settings.value?.automationSettings))
  const state = ref<SaveState>('idle')
  watch(settings, (record) => (automationForm.value = normalizeAutomationSettings(record?.automationSettings)))

  return {
    automationForm,
    automationBrowserOptions: computed(() => AUTOMATION_BROWSERS.map((value) => ({ value, label: t(`settings.automation.browsers.${value}`) }))),
    saveAutomation: () =>
      runSave(state, () => updateSettings({ automationSettings: automationForm.value }), {
        success: t('settings.automation.saved'),
        fallback: t('settings.automation.errors.saveFailed'),
      }),
  }
}
