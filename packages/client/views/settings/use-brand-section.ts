import { computed, ref, watch } from 'vue'
import { useI18n } from 'vue-i18n'
import { updateSettings, useSettingsStore } from '~/core/settings/settings-store'
import { brandDraft, brandFormFrom, checkBrandForm, type BrandForm } from './brand-form'
import { refuseSave, runSave, type SaveState } from './save-state'
import type { BrandTab } from './SettingsBrandPanel.vue'

export function useBrandSection() {
  const { t } = useI18n()
  const { settings } = useSettingsStore()
  const brandForm = ref<BrandForm>(brandFormFrom(settings.value?.brandSettings))
  const activePanel = ref<BrandTab>('identity')
  const brandSaveState = ref<SaveState>('idle')
  watch(settings, (record) => (brandForm.value = brandFormFrom(record?.brandSettings)))
  const draft = computed(() => brandDraft(brandForm.value))

  async function saveBrand(): Promise<void> {
    const checked = checkBrandForm(brandForm.value)
    if (!checked.ok) return refuseSave(brandSaveState, t(checked.errorKey))
    await runSave(brandSaveState, () => updateSettings({ brandSettings: checked.brand }), {
      success: t('settings.brand.saved'),
      fallback: t('settings.brand.errors.saveFailed'),
    })
  }

  return {
    brandForm,
    activePanel,
    brandSaveState,
    brandDraft: draft,
    brandOverrideCount: computed(() => Object.keys(draft.value.content.contentOverrides).length),
    saveBrand,
  }
}
