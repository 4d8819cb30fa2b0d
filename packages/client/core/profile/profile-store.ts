import type { Ref } from 'vue'
import { useApiClient } from '~/core/api/client-instance'
import { requireValue, throwIfError } from '~/core/api/outcomes'
import { translate } from '~/core/i18n/translate'
import { STATE_KEYS } from '~/core/state/state-keys'
import { useSharedState } from '~/core/state/shared-state'
import { withLoading } from '~/core/state/with-loading'
import { normalizeUserProfile, type UserProfile } from './user-profile'

const ERRORS = 'apiErrors.user'

function profileState(): Ref<UserProfile | undefined> {
  return useSharedState<UserProfile | undefined>(STATE_KEYS.USER_PROFILE, () => undefined)
}

function keep(answer: { data: unknown; error: unknown }, failureKey: string): UserProfile {
  throwIfError(answer.error, translate(`${ERRORS}.${failureKey}`))
  const profile = requireValue(normalizeUserProfile(answer.data), translate(`${ERRORS}.invalidPayload`))
  profileState().value = profile
  return profile
}

export function fetchProfile(): Promise<UserProfile> {
  return withLoading(STATE_KEYS.USER_LOADING, async () => keep(await useApiClient().user.profile.get(), 'fetchProfileFailed'))
}

export function updateProfile(partial: Partial<UserProfile>): Promise<UserProfile> {
  return withLoading(STATE_KEYS.USER_LOADING, async () => keep(await useApiClient().user.profile.put(partial), 'updateProfileFailed'))
}

export function useProfileStore() {
  return {
    profile: profileState(),
    loading: useSharedState(STATE_KEYS.USER_LOADING, () => false),
    fetchProfile,
    updateProfile,
  }
}
