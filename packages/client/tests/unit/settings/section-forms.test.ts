import { describe, expect, it } from 'vitest'
import { DEFAULT_BRAND } from '~/core/records/brand'
import { normalizeJobProviderSettings } from '~/core/settings/job-provider-settings'
import { DEFAULT_TAXONOMY, normalizeJobTaxonomy } from '~/core/settings/job-taxonomy'
import { normalizeSettings } from '~/core/settings/settings-record'
import { apiKeysPayload, isProviderConfigured, keyDraftsFrom, routingDraftFrom, routingModelOptions, routingUpdate } from '~/views/settings/ai-provider-drafts'
import { brandDraft, brandFormFrom, checkBrandForm } from '~/views/settings/brand-form'
import { activeSourceCount, checkJobProviderForm, jobProviderFormFrom, portalToggles, togglePortal } from '~/views/settings/job-intelligence-form'

const record = normalizeSettings({ id: 'default', preferredProvider: 'openai', preferredModel: 'gpt-4o', aiRouting: { chat: { provider: 'openai', model: 'gpt-4o' } } })!

describe('AI provider drafts', () => {
  it('sends the local model and only the keys that were typed', () => {
    const drafts = { ...keyDraftsFrom(record), openaiApiKey: ' sk-1 ', localModelName: ' ' }
    expect(apiKeysPayload(drafts)).toEqual({ localModelEndpoint: 'http://localhost:11434/v1', localModelName: '', openaiApiKey: 'sk-1' })
  })

  it('saves every purpose with the chat provider as the preferred one', () => {
    const draft = routingDraftFrom(record.aiRouting)
    draft.chat = { provider: 'claude', model: ' ' }
    draft.resume.model = 'gpt-4o-mini'
    const update = routingUpdate(draft) as { aiRouting: Record<string, unknown>; preferredProvider: string; preferredModel?: string }
    expect(update.preferredProvider).toBe('claude')
    expect(update.preferredModel).toBeUndefined()
    expect(update.aiRouting.chat).toEqual({ provider: 'claude' })
    expect(update.aiRouting.resume).toEqual({ provider: 'openai', model: 'gpt-4o-mini' })
    expect(Object.keys(update.aiRouting)).toHaveLength(9)
  })

  it('counts the local model as configured without a flag, and suggests models most specific first', () => {
    expect(isProviderConfigured(record, 'local')).toBe(true)
    expect(isProviderConfigured({ ...record, hasLocalKey: false }, 'local')).toBe(false)
    const options = routingModelOptions('openai', { draft: routingDraftFrom(record.aiRouting), record, localModelName: '' })
    expect(options).toEqual(['gpt-4o', 'gpt-4o-mini', 'gpt-4-turbo'])
  })
})

describe('brand form', () => {
  const form = brandFormFrom(DEFAULT_BRAND)
  const theme = (change: Record<string, unknown>) => JSON.stringify({ ...DEFAULT_BRAND.lightTheme, ...change })

  it.each([
    [{ lightThemeJson: theme({ primary: '#ff0000' }) }, 'settings.brand.errors.lightTheme'],
    [{ lightThemeJson: theme({ noise: undefined }) }, 'settings.brand.errors.lightTheme'],
    [{ darkThemeJson: theme({ radiusBox: '1em' }) }, 'settings.brand.errors.darkTheme'],
    [{ contentOverridesJson: 'nav.jobs = Jobs' }, 'settings.brand.errors.content'],
    [{ tagline: 'x'.repeat(201) }, 'settings.brand.errors.content'],
  ])('%j is refused with %s', (change, errorKey) => {
    expect(checkBrandForm({ ...form, ...change })).toEqual({ ok: false, errorKey })
  })

  it('accepts oklch colours with an alpha part and fills empty texts with defaults', () => {
    const checked = checkBrandForm({ ...form, name: '  ', lightThemeJson: theme({ primary: 'oklch(50% 0.1 200 / .5)', base100: 'oklch(99.5% 0 0 / 80%)' }) })
    expect(checked.ok && checked.brand.name).toBe('Korvane')
    expect(checked.ok && checked.brand.lightTheme.primary).toBe('oklch(50% 0.1 200 / .5)')
  })

  it('previews the default theme while the typed one is invalid', () => {
    expect(brandDraft({ ...form, lightThemeJson: theme({ primary: 'red' }) }).lightTheme).toEqual(DEFAULT_BRAND.lightTheme)
  })
})

describe('job intelligence', () => {
  it('restores portal defaults for placeholder addresses and fills unnamed portals by position', () => {
    const settings = normalizeJobProviderSettings({
      gamingPortals: [{ name: 'First', fallbackUrl: 'https://jobs.example.com/x', enabled: false }, { name: 'Second' }, { id: 'hitmarker', fallbackUrl: 'https://hitmarker.test/jobs' }],
    })
    expect(settings.gamingPortals[0]).toMatchObject({ id: 'hitmarker', name: 'Hitmarker', fallbackUrl: 'https://hitmarker.net/jobs' })
    expect(settings.gamingPortals[1]).toMatchObject({ id: 'grackle', name: 'Second' })
    expect(settings.gamingPortals[5]).toMatchObject({ id: 'pocketgamer', name: 'PocketGamer Jobs' })
  })

  it('names the first failing collection and the path of the field', () => {
    const form = jobProviderFormFrom(normalizeJobProviderSettings({}))
    const boards = JSON.stringify([{ name: 'A', token: 'a', type: 'lever', enabled: true, priority: 1001 }])
    const refused = checkJobProviderForm({ ...form, companyBoardsJson: boards })
    expect(refused).toMatchObject({ ok: false, collection: 'companyBoards' })
    expect(!refused.ok && refused.reason).toMatch(/^0\.priority: /)
    expect(checkJobProviderForm({ ...form, companyBoardApiTemplatesJson: '' })).toEqual({ ok: false, collection: 'companyBoardApiTemplates', reason: 'not valid JSON' })
    expect(checkJobProviderForm(form).ok).toBe(true)
  })

  it('counts a source once however many boards are enabled, and only portals with an address', () => {
    const form = jobProviderFormFrom(normalizeJobProviderSettings({}))
    const boards = JSON.stringify([{ board: 'a', company: 'A', enabled: true }, { board: 'b', company: 'B', enabled: true }])
    expect(activeSourceCount({ ...form, greenhouseBoardsJson: boards })).toBe(2)
    const withoutUrl = togglePortal(JSON.stringify([{ id: 'grackle', enabled: false }]), 'grackle')
    expect(portalToggles(withoutUrl)).toEqual([{ id: 'grackle', name: 'grackle', source: 'grackle', fallbackUrl: '', enabled: true }])
    expect(activeSourceCount({ ...form, gamingPortalsJson: withoutUrl })).toBe(0)
  })

  it('builds the default taxonomy ids and numbers stored items without ids', () => {
    expect(DEFAULT_TAXONOMY.keywords.find((keyword) => keyword.label === 'C#')?.id).toBe('requirement:1:c#')
    expect(DEFAULT_TAXONOMY.studioRules.find((rule) => rule.keyword === 'naughty dog')?.id).toBe('AAA:9:naughty-dog')
    expect(DEFAULT_TAXONOMY.keywords).toHaveLength(4 + 1 + 16 + 25 + 12 + 10 + 44)
    const stored = normalizeJobTaxonomy({ keywords: ['x', { label: 'Godot' }] })
    expect(stored.keywords).toEqual([{ id: 'keyword-1', category: 'technology', label: 'Godot', synonyms: [], sortOrder: 1, enabled: true }])
    expect(stored.studioRules).toBe(DEFAULT_TAXONOMY.studioRules)
  })
})
