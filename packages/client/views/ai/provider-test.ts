import { translate } from '~/core/i18n/translate'
import { DEFAULT_LOCAL_ENDPOINT, type AiProviderId } from '~/core/settings/ai-providers'
import { isProviderConfigured } from '~/core/settings/provider-status'
import type { JsonProbe, SettingsRecord } from '~/core/settings/settings-record'
import type { KeyTestResult } from '~/core/settings/local-provider-state'
import type { DashboardProvider } from './ai-dashboard-data'

export interface ProviderTestResult {
  valid: boolean
  message: string
  jsonProbe?: JsonProbe
}

const CREDENTIALS = {
  gemini: ['geminiApiKey', 'hasGeminiKey'],
  claude: ['claudeApiKey', 'hasClaudeKey'],
  openai: ['openaiApiKey', 'hasOpenaiKey'],
  huggingface: ['huggingfaceToken', 'hasHuggingfaceToken'],
} as const

type TestKey = (provider: AiProviderId, key: string, model?: string) => Promise<KeyTestResult>

/**
 * Tests one provider's connection. The local one is tried at its endpoint with its
 * model; a cloud one with its credential — which the server keeps to itself, so a
 * stored one is tested there by sending none. Without any credential nothing is sent.
 */
export async function testProvider(id: AiProviderId, record: SettingsRecord | undefined, testKey: TestKey): Promise<ProviderTestResult> {
  const D = 'aiDashboard.providers'
  let outcome: KeyTestResult
  try {
    if (id === 'local') {
      const model = record?.localModelName?.trim()
      outcome = await testKey(id, record?.localModelEndpoint?.trim() || DEFAULT_LOCAL_ENDPOINT, model || undefined)
    } else {
      const [field, flag] = CREDENTIALS[id]
      const key = record?.[field]?.trim() ?? ''
      if (!key && record?.[flag] !== true) return { valid: false, message: translate(`${D}.noCredential`) }
      outcome = await testKey(id, key)
    }
  } catch (failure) {
    return { valid: false, message: failure instanceof Error && failure.message ? failure.message : translate(`${D}.connectionFailed`) }
  }
  const fallback = id === 'local' ? (outcome.valid ? 'localReachable' : 'localUnreachable') : outcome.valid ? 'connectionSuccessful' : 'connectionFailed'
  return { valid: outcome.valid, message: outcome.message ?? translate(`${D}.${fallback}`), jsonProbe: outcome.jsonProbe }
}

/** The badge of a provider card: its catalogue key and tone. */
export function providerBadge(provider: DashboardProvider, record: SettingsRecord | undefined): { key: string; tone: string } {
  const D = 'aiDashboard.status'
  if (!isProviderConfigured(provider.id, record)) return { key: `${D}.notConfigured`, tone: 'badge-warning' }
  if (!provider.available) return { key: `${D}.unavailable`, tone: 'badge-neutral' }
  const tones = { healthy: 'badge-success', degraded: 'badge-warning', down: 'badge-error', unconfigured: 'badge-neutral' }
  return { key: `${D}.${provider.health}`, tone: tones[provider.health] }
}
