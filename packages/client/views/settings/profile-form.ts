import type { UserProfile } from '~/core/profile/user-profile'
import { isEmailAddress } from '~/core/records/normalizers'

export const PROFILE_TEXT_FIELDS = ['phone', 'location', 'website', 'linkedin', 'github', 'summary', 'currentRole', 'currentCompany'] as const
type ProfileTextField = (typeof PROFILE_TEXT_FIELDS)[number]

export type ProfileForm = Record<ProfileTextField | 'name' | 'email' | 'technicalSkillsText' | 'softSkillsText', string> & {
  /** A number, or '' while the field is empty. */
  yearsExperience: number | ''
}

export const MIN_NAME_LENGTH = 2

export function profileFormFrom(profile: UserProfile | undefined): ProfileForm {
  const form = {
    name: profile?.name ?? '',
    email: profile?.email ?? '',
    yearsExperience: profile?.yearsExperience ?? 0,
    technicalSkillsText: (profile?.technicalSkills ?? []).join(', '),
    softSkillsText: (profile?.softSkills ?? []).join(', '),
  } as ProfileForm
  for (const field of PROFILE_TEXT_FIELDS) form[field] = profile?.[field] ?? ''
  return form
}

/** The catalog key of the first rule the form breaks, if any. */
export function profileFormProblem(form: ProfileForm): string | undefined {
  if (form.name.trim().length < MIN_NAME_LENGTH) return 'settings.profile.errors.nameTooShort'
  if (!isEmailAddress(form.email.trim())) return 'settings.profile.errors.invalidEmail'
  return undefined
}

export function splitSkills(text: string): string[] {
  return text
    .split(',')
    .map((piece) => piece.trim())
    .filter(Boolean)
}

/**
 * The profile update for a valid form. The server keeps members a partial update leaves
 * out, so a field the user emptied is sent as null, which removes the stored value.
 */
export function profileUpdate(form: ProfileForm): Record<string, unknown> {
  const update: Record<string, unknown> = {
    name: form.name.trim(),
    email: form.email.trim(),
    technicalSkills: splitSkills(form.technicalSkillsText),
    softSkills: splitSkills(form.softSkillsText),
  }
  for (const field of PROFILE_TEXT_FIELDS) update[field] = form[field].trim() || null
  const years = typeof form.yearsExperience === 'number' ? form.yearsExperience : Number.NaN
  update.yearsExperience = Number.isFinite(years) ? years : null
  return update
}
