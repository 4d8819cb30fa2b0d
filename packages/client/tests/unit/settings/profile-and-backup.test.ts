import { describe, expect, it } from 'vitest'
import { normalizeUserProfile } from '~/core/profile/user-profile'
import { profileFormFrom, profileFormProblem, profileUpdate } from '~/views/settings/profile-form'
import { backupFileName, readBackupText } from '~/views/settings/workspace-backup'

const stored = normalizeUserProfile({
  id: 'default',
  name: 'Ada Lovelace',
  email: 'ada@example.org',
  phone: '+44 20 7946 0000',
  location: 'London',
  yearsExperience: 7,
  technicalSkills: ['C++', 'Unreal Engine'],
  softSkills: [],
})!

describe('profile form', () => {
  it('fills from the stored profile and sends back what the section cannot show', () => {
    const form = profileFormFrom(stored)
    expect(form.technicalSkillsText).toBe('C++, Unreal Engine')
    const update = profileUpdate(form)
    expect(update).toMatchObject({ name: 'Ada Lovelace', phone: '+44 20 7946 0000', location: 'London', yearsExperience: 7 })
  })

  it('splits skills at commas and drops empty pieces', () => {
    const form = { ...profileFormFrom(stored), technicalSkillsText: 'Unity, , Houdini,' }
    expect(profileUpdate(form).technicalSkills).toEqual(['Unity', 'Houdini'])
  })

  it('removes emptied fields instead of sending empty texts', () => {
    const form = { ...profileFormFrom(stored), location: '   ', yearsExperience: '' as const }
    const update = profileUpdate(form)
    expect(update.location).toBeNull()
    expect(update.yearsExperience).toBeNull()
  })

  it.each([
    [{ name: ' A ', email: 'ada@example.org' }, 'settings.profile.errors.nameTooShort'],
    [{ name: 'Ada', email: 'ada@example' }, 'settings.profile.errors.invalidEmail'],
    [{ name: 'Ada', email: 'a da@example.org' }, 'settings.profile.errors.invalidEmail'],
    [{ name: 'Ada', email: ' ada@example.org ' }, undefined],
  ])('%j → %s', (fields, problem) => {
    expect(profileFormProblem({ ...profileFormFrom(stored), ...fields })).toBe(problem)
  })
})

describe('workspace backup files', () => {
  it.each([
    ['{"version":"1","exportedAt":"2026-03-04T05:06:07.000Z","tables":{}}', true],
    ['  {"version":"1","exportedAt":"2026-03-04"}\n', true],
    ['{"version":"1","exportedAt":"2026-03-04",}', false],
    ['[{"version":"1","exportedAt":"2026-03-04"}]', false],
    ['{"version":1,"exportedAt":"2026-03-04"}', false],
    ['{"version":"1"}', false],
    ['', false],
  ])('%s is a backup: %s', (text, accepted) => {
    expect(readBackupText(text) !== undefined).toBe(accepted)
  })

  it('names the file after the export day', () => {
    expect(backupFileName({ exportedAt: '2026-03-04T23:59:59.999Z' })).toBe('kor-workspace-backup-2026-03-04.json')
    expect(backupFileName({}, new Date('2026-12-15T10:00:00Z'))).toBe('kor-workspace-backup-2026-12-15.json')
  })
})
