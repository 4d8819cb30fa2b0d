import { beforeAll, describe, expect, it } from 'vitest'
import { normalizeSettings } from '~/core/settings/settings-record'
import { activeSelection, dashboardProviders, usageFigures } from '~/views/ai/ai-dashboard-data'
import { testProvider } from '~/views/ai/provider-test'
import { useEnglish } from '../helpers/fake-api'

beforeAll(useEnglish)

const record = normalizeSettings({
  id: 'default',
  preferredProvider: 'local',
  hasLocalKey: true,
  hasOpenaiKey: true,
  aiRouting: { chat: { provider: 'openai', model: 'gpt-4o-mini' } },
})

describe('AI dashboard figures', () => {
  it.each([
    ['replies per message', { totalMessages: 17, userMessages: 10, assistantMessages: 7 }, 70],
    ['no user messages but some total', { totalMessages: 5, userMessages: 0 }, 100],
    ['nothing at all', {}, 0],
    ['not a record', 'oops', 0],
  ])('success rate with %s', (_name, answer, rate) => {
    expect(usageFigures(answer).successRate).toBe(rate)
  })

  it('keeps known providers with the server health, and falls back to the catalogue', () => {
    const providers = dashboardProviders(
      {
        providers: [
          { id: 'openai', available: true, health: 'weird', models: ['gpt-4o-mini'] },
          { id: 'acme', available: true },
          { id: 'local', available: false, health: 'down', models: [], message: 'could not be reached' },
        ],
      },
      record,
    )
    expect(providers.map((p) => [p.id, p.health, p.models[0]])).toEqual([
      ['openai', 'healthy', 'gpt-4o-mini'],
      ['local', 'down', 'llama3.2'],
    ])
    const fallback = dashboardProviders({ providers: [{ id: 'acme' }] }, record)
    expect(fallback.map((p) => [p.id, p.health])).toEqual([
      ['local', 'degraded'],
      ['gemini', 'unconfigured'],
      ['claude', 'unconfigured'],
      ['openai', 'degraded'],
      ['huggingface', 'unconfigured'],
    ])
    expect(activeSelection(providers, record)).toEqual({ provider: 'openai', model: 'gpt-4o-mini' })
  })

  it('tests a cloud provider only with a credential, stored ones on the server', async () => {
    const calls: unknown[][] = []
    const testKey = async (...args: unknown[]) => {
      calls.push(args)
      return { valid: true, availableModels: [] }
    }
    expect(await testProvider('gemini', record, testKey)).toEqual({ valid: false, message: 'No credential is available for this provider.' })
    expect(calls).toEqual([])
    expect((await testProvider('openai', record, testKey)).message).toBe('Connection successful.')
    expect(calls).toEqual([['openai', '']])
  })
})
