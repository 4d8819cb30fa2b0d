import type { WorkspaceSection } from '~/core/components/WorkspaceSectionNavigator.vue'

export const SETTINGS_SECTION_IDS = ['profile', 'preferences', 'automation', 'jobIntelligence', 'emailDelivery', 'aiProviders', 'brand'] as const
export type SettingsSectionId = (typeof SETTINGS_SECTION_IDS)[number]

const ICONS: Record<SettingsSectionId, string> = {
  profile: 'IconUser',
  preferences: 'IconSun',
  automation: 'IconBolt',
  jobIntelligence: 'IconSearch',
  emailDelivery: 'IconSend',
  aiProviders: 'IconSparkles',
  brand: 'IconPencil',
}

export const SETTINGS_SECTIONS: WorkspaceSection[] = SETTINGS_SECTION_IDS.map((id) => ({
  id,
  labelKey: `settings.sections.${id}.label`,
  descriptionKey: `settings.sections.${id}.description`,
  iconName: ICONS[id],
}))

/** The section the address names, else the profile. */
export function settingsSectionFrom(value: unknown): SettingsSectionId {
  const text = Array.isArray(value) ? value[0] : value
  return (SETTINGS_SECTION_IDS as readonly unknown[]).includes(text) ? (text as SettingsSectionId) : 'profile'
}
