import { describe, expect, it } from 'vitest'
import { localProviderState } from '~/core/settings/local-provider-state'
import { normalizeLocalEndpoint, normalizeSettings } from '~/core/settings/settings-record'
import { isAiConfigIncomplete, normalizeKeyTest, routingFor } from '~/core/settings/settings-store'

describe('local endpoint rule', () => {
  it.each<[unknown, string | undefined]>([
    ['http://localhost:11434/', 'http://localhost:11434/v1'],
    [' http://127.0.0.1:11434 ', 'http://localhost:11434/v1'.replace('localhost', '127.0.0.1')],
    ['http://127.0.0.1:8080/v1//', 'http://127.0.0.1:8080/v1'],
    ['http://[::1]:11434/v1', 'http://[::1]:11434/v1'],
    ['http://models.example.com/v1', undefined],
    ['http://user:pw@localhost:11434/v1', undefined],
    ['ftp://localhost/v1', undefined],
    ['   ', undefined],
    [42, undefined],
  ])('%j', (value, endpoint) => {
    expect(normalizeLocalEndpoint(value)).toBe(endpoint)
  })
})

describe('settings record', () => {
  it('needs a record with an id', () => {
    expect(normalizeSettings({ theme: 'business' })).toBeUndefined()
    expect(normalizeSettings([{ id: 'x' }])).toBeUndefined()
  })

  it('falls back to the preferred provider for unknown or missing routing', () => {
    const record = normalizeSettings({
      id: 's',
      preferredProvider: 'claude',
      aiRouting: { chat: { provider: 'mystery', model: ' m1 ' }, resume: { provider: 'openai', model: '  ' } },
    })!
    expect(record.aiRouting.chat).toEqual({ provider: 'claude', model: 'm1' })
    expect(record.aiRouting.resume).toEqual({ provider: 'openai' })
    expect(record.aiRouting.jobMatch).toEqual({ provider: 'claude' })
    expect(normalizeSettings({ id: 's', preferredProvider: 'bogus' })!.aiRouting.chat.provider).toBe('local')
  })

  it('normalises diagnostics, language, theme and notifications', () => {
    const record = normalizeSettings({
      id: 's',
      theme: 'neon',
      language: 'de-DE',
      notifications: { levelUp: false },
      providerDiagnostics: { local: { code: 'weird', availableModels: ['a', 1] }, nobody: { code: 'healthy' } },
    })!
    expect(record.theme).toBe('corporate')
    expect(record.language).toBe('en-US')
    expect(record.notifications).toEqual({ achievements: true, dailyChallenges: true, levelUp: false, jobAlerts: true })
    expect(record.providerDiagnostics.local).toMatchObject({ code: 'error', checkedAt: '1970-01-01T00:00:00.000Z', availableModels: ['a'] })
    expect(Object.keys(record.providerDiagnostics)).toEqual(['local'])
  })

  it.each([
    ['business', 'business'],
    ['kor-dark', 'business'],
    [' kor-dark ', 'business'],
    ['kor-light', 'corporate'],
    ['corporate', 'corporate'],
    [7, 'corporate'],
  ])('reads the stored theme %j as %s', (stored, theme) => {
    expect(normalizeSettings({ id: 's', theme: stored })!.theme).toBe(theme)
  })

  it('derives routing with the chat model preference', () => {
    const record = normalizeSettings({ id: 's', preferredProvider: 'gemini', preferredModel: 'g-1' })!
    expect(routingFor(record, 'chat')).toEqual({ provider: 'gemini', model: 'g-1' })
    expect(routingFor(record, 'resume')).toEqual({ provider: 'gemini', model: '' })
    expect(routingFor(undefined, 'chat')).toEqual({ provider: 'local', model: '' })
  })
})

describe('AI configuration incomplete', () => {
  it.each<[string, Record<string, unknown> | undefined, boolean]>([
    ['no record loaded', undefined, false],
    ['local key flag false, healthy diagnostic, no cloud key', { hasLocalKey: false, providerDiagnostics: { local: { code: 'healthy' } } }, true],
    ['endpoint without a diagnostic', { localModelEndpoint: 'http://localhost:11434/v1' }, false],
    ['endpoint with an unreachable diagnostic', { localModelEndpoint: 'http://localhost:11434/v1', providerDiagnostics: { local: { code: 'unreachable' } } }, true],
    ['a cloud key only', { hasOpenaiKey: true }, false],
    ['nothing configured', {}, true],
  ])('%s', (_name, fields, incomplete) => {
    expect(isAiConfigIncomplete(fields ? normalizeSettings({ id: 's', ...fields }) : undefined)).toBe(incomplete)
  })
})

describe('provider key tests and local provider state', () => {
  it('reads an answer without a boolean valid as a failure', () => {
    expect(normalizeKeyTest({ valid: 'yes' })).toEqual({ valid: false, diagnosticCode: 'error', availableModels: [] })
    expect(normalizeKeyTest({ valid: true, selectedModel: 'm', availableModels: ['m', 2] })).toMatchObject({ valid: true, availableModels: ['m'] })
  })

  it('orders models from the fresh test, the stored diagnostic, then the hints', () => {
    const state = localProviderState({
      endpoint: '  ',
      modelName: '',
      lastTest: { valid: true, selectedModel: 'qwen', availableModels: ['qwen', 'phi'] },
      diagnostic: { provider: 'local', code: 'unreachable', checkedAt: '', selectedModel: 'old', availableModels: ['old', 'mistral'] },
    })
    expect(state.endpoint).toBe('http://localhost:11434/v1')
    expect(state.availableModels).toEqual(['qwen', 'phi', 'old', 'mistral', 'llama3.2', 'granite-code'])
    expect(state.selectedModel).toBe('qwen')
    expect(state.diagnosticCode).toBe('healthy')
    expect(localProviderState({ modelName: ' mine ' }).selectedModel).toBe('mine')
    expect(localProviderState({}).selectedModel).toBe('llama3.2')
    expect(localProviderState({}).diagnosticCode).toBe('unconfigured')
  })
})
