import { computed, type ComputedRef } from 'vue'
import { STATE_KEYS } from '~/core/state/state-keys'
import { useSharedState } from '~/core/state/shared-state'
import type { SettingsRecord } from '~/core/settings/settings-record'
import { DEFAULT_BRAND, type BrandRecord } from './brand'

/** The brand of the loaded settings (already resolved there), else the defaults. */
export function useBrand(): ComputedRef<BrandRecord> {
  const settings = useSharedState<SettingsRecord | undefined>(STATE_KEYS.APP_SETTINGS, () => undefined)
  return computed(() => settings.value?.brandSettings ?? DEFAULT_BRAND)
}
