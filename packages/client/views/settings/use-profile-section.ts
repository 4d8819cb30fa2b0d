import { ref, watch, type Ref } from 'vue'
import { useI18n } from 'vue-i18n'
import { useProfileStore } from '~/core/profile/profile-store'
import { profileFormFrom, profileFormProblem, profileUpdate, type ProfileForm } from './profile-form'
import { refuseSave, runSave, type SaveState } from './save-state'

export interface ProfileSection {
  /** The form, refilled whenever the stored profile changes. */
  profileForm: Ref<ProfileForm>
  profileSaveState: Ref<SaveState>
  saveProfile: () => Promise<void>
}

export function useProfileSection(): ProfileSection {
  const { t } = useI18n()
  const { profile, updateProfile } = useProfileStore()
  const profileForm = ref(profileFormFrom(profile.value))
  const profileSaveState = ref<SaveState>('idle')
  watch(profile, (stored) => (profileForm.value = profileFormFrom(stored)))

  async function saveProfile(): Promise<void> {
    const problem = profileFormProblem(profileForm.value)
    if (problem) return refuseSave(profileSaveState, t(problem))
    await runSave(profileSaveState, () => updateProfile(profileUpdate(profileForm.value)), {
      success: t('settings.profile.saved'),
      fallback: t('settings.profile.errors.saveFailed'),
    })
  }

  return { profileForm, profileSaveState, saveProfile }
}
