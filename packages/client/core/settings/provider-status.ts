import { AI_PROVIDERS, type AiProviderId } from './ai-providers'
import type { SettingsRecord } from './settings-record'
import { routingFor } from './settings-store'

const CREDENTIAL_FLAGS = {
  gemini: 'hasGeminiKey',
  claude: 'hasClaudeKey',
  openai: 'hasOpenaiKey',
  huggingface: 'hasHuggingfaceToken',
} as const

/**
 * Whether a provider is configured: the local one unless the record says it has
 * no endpoint (`hasLocalKey` false), a cloud one when its credential is stored;
 * nothing is configured without a record.
 */
export function isProviderConfigured(id: AiProviderId, record: SettingsRecord | undefined): boolean {
  if (!record) return false
  if (id === 'local') return record.hasLocalKey ?? true
  return record[CREDENTIAL_FLAGS[id]] === true
}

/**
 * Model suggestions for a provider, distinct and non-blank, in this order: the chat
 * routing's model when chat goes to it, the preferred model when it is preferred,
 * its last check's selected and listed models, the local model name (local only),
 * then the catalogue's hints.
 */
export function routingModelOptions(id: AiProviderId, record: SettingsRecord | undefined): string[] {
  const chat = routingFor(record, 'chat')
  const diagnostic = record?.providerDiagnostics[id]
  const candidates = [
    chat.provider === id ? chat.model : undefined,
    record?.preferredProvider === id ? record.preferredModel : undefined,
    diagnostic?.selectedModel,
    ...(diagnostic?.availableModels ?? []),
    id === 'local' ? record?.localModelName : undefined,
    ...AI_PROVIDERS[id].modelHints,
  ]
  return distinctTexts(candidates)
}

export function distinctTexts(values: readonly (string | undefined)[]): string[] {
  const seen = new Set<string>()
  for (const value of values) {
    const text = value?.trim()
    if (text) seen.add(text)
  }
  return [...seen]
}
