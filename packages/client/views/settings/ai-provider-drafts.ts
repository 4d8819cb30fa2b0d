import { AI_PROVIDER_IDS, AI_PROVIDERS, AI_PURPOSES, DEFAULT_LOCAL_ENDPOINT, type AiProviderId, type AiPurpose, type CloudProviderId } from '~/core/settings/ai-providers'
import type { KeyTestResult } from '~/core/settings/local-provider-state'
import type { PurposeRouting, SettingsRecord } from '~/core/settings/settings-record'

export type KeyDrafts = Record<'geminiApiKey' | 'openaiApiKey' | 'claudeApiKey' | 'huggingfaceToken' | 'localModelEndpoint' | 'localModelName', string>
export type RoutingDraft = Record<AiPurpose, { provider: AiProviderId; model: string }>

const CONFIGURED_FLAG: Record<CloudProviderId, 'hasGeminiKey' | 'hasClaudeKey' | 'hasOpenaiKey' | 'hasHuggingfaceToken'> = {
  gemini: 'hasGeminiKey',
  claude: 'hasClaudeKey',
  openai: 'hasOpenaiKey',
  huggingface: 'hasHuggingfaceToken',
}

export function isProviderConfigured(record: SettingsRecord | undefined, provider: AiProviderId): boolean {
  if (!record) return false
  if (provider === 'local') return record.hasLocalKey ?? true
  return record[CONFIGURED_FLAG[provider]] === true
}

export type ProviderBadge = 'connected' | 'failed' | 'configured' | 'test'

export function providerBadge(configured: boolean, test: KeyTestResult | undefined): ProviderBadge {
  if (test) return test.valid ? 'connected' : 'failed'
  return configured ? 'configured' : 'test'
}

/** Key drafts start empty (stored keys are never shown); the local model comes from the record. */
export function keyDraftsFrom(record: SettingsRecord | undefined): KeyDrafts {
  return {
    geminiApiKey: '',
    openaiApiKey: '',
    claudeApiKey: '',
    huggingfaceToken: '',
    localModelEndpoint: record?.localModelEndpoint ?? DEFAULT_LOCAL_ENDPOINT,
    localModelName: record?.localModelName ?? '',
  }
}

export function routingDraftFrom(routing: Record<AiPurpose, PurposeRouting> | undefined): RoutingDraft {
  return Object.fromEntries(
    AI_PURPOSES.map((purpose) => [purpose, { provider: routing?.[purpose]?.provider ?? 'local', model: routing?.[purpose]?.model ?? '' }]),
  ) as RoutingDraft
}

/** What "Save API Keys" sends: an empty key draft is left out, so it never erases a stored key. */
export function apiKeysPayload(drafts: KeyDrafts): Record<string, string> {
  const payload: Record<string, string> = {
    localModelEndpoint: drafts.localModelEndpoint.trim() || DEFAULT_LOCAL_ENDPOINT,
    localModelName: drafts.localModelName.trim(),
  }
  for (const field of ['geminiApiKey', 'openaiApiKey', 'claudeApiKey', 'huggingfaceToken'] as const) {
    const key = drafts[field].trim()
    if (key) payload[field] = key
  }
  return payload
}

export function routingUpdate(draft: RoutingDraft): Record<string, unknown> {
  const aiRouting = Object.fromEntries(
    AI_PURPOSES.map((purpose) => {
      const model = draft[purpose].model.trim()
      return [purpose, { provider: draft[purpose].provider, ...(model ? { model } : {}) }]
    }),
  )
  const chatModel = draft.chat.model.trim()
  return { aiRouting, preferredProvider: draft.chat.provider, ...(chatModel ? { preferredModel: chatModel } : {}) }
}

/** The value a provider test sends: the endpoint for the local model, else the typed key (nothing when empty). */
export function testValue(provider: AiProviderId, drafts: KeyDrafts): string | undefined {
  if (provider === 'local') return drafts.localModelEndpoint.trim() || DEFAULT_LOCAL_ENDPOINT
  const key = drafts[AI_PROVIDERS[provider].credentialField as keyof KeyDrafts].trim()
  return key || undefined
}

export interface ModelOptionInputs {
  draft: RoutingDraft
  record: SettingsRecord | undefined
  localModelName: string
}

/** Model suggestions for one provider, most specific first, without repeats. */
export function routingModelOptions(provider: AiProviderId, { draft, record, localModelName }: ModelOptionInputs): string[] {
  const diagnostic = record?.providerDiagnostics[provider]
  const candidates = [
    draft.chat.provider === provider ? draft.chat.model : undefined,
    record?.preferredProvider === provider ? record.preferredModel : undefined,
    diagnostic?.selectedModel,
    ...(diagnostic?.availableModels ?? []),
    provider === 'local' ? localModelName : undefined,
    ...AI_PROVIDERS[provider].modelHints,
  ]
  const seen = new Set<string>()
  for (const candidate of candidates) {
    const text = candidate?.trim()
    if (text && !seen.has(text)) seen.add(text)
  }
  return [...seen]
}

export function readinessCount(record: SettingsRecord | undefined): number {
  return AI_PROVIDER_IDS.filter((provider) => isProviderConfigured(record, provider)).length
}
