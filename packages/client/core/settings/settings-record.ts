import { resolveBrand, type BrandRecord } from '~/core/records/brand'
import { asBoolean, asJsonRecord, asMember, asText, asTextList, isRecord, type UnknownRecord } from '~/core/records/normalizers'
import { normalizeTheme, type ThemeName } from '~/core/records/theme'
import {
  AI_PROVIDER_IDS,
  AI_PURPOSES,
  DEFAULT_PROVIDER,
  DIAGNOSTIC_CODES,
  type AiProviderId,
  type AiPurpose,
  type DiagnosticCode,
} from './ai-providers'

export const JSON_PROBE_OUTCOMES = ['passed', 'wrapped', 'failed', 'no-reply'] as const

/** How a provider's model kept to "answer with JSON only" when last checked. */
export interface JsonProbe {
  outcome: (typeof JSON_PROBE_OUTCOMES)[number]
  model?: string
  message?: string
}

export function normalizeJsonProbe(value: unknown): JsonProbe | undefined {
  if (!isRecord(value)) return undefined
  const outcome = asMember(value.outcome, JSON_PROBE_OUTCOMES)
  return outcome ? { outcome, model: asText(value.model), message: asText(value.message) } : undefined
}

export interface ProviderDiagnostic {
  provider: AiProviderId
  code: DiagnosticCode
  checkedAt: string
  endpoint?: string
  selectedModel?: string
  message?: string
  availableModels: string[]
  jsonProbe?: JsonProbe
}

export interface PurposeRouting {
  provider: AiProviderId
  model?: string
}

export interface NotificationSettings {
  achievements: boolean
  dailyChallenges: boolean
  levelUp: boolean
  jobAlerts: boolean
}

export const SETTINGS_LANGUAGES = ['en-US', 'es-ES', 'fr-FR', 'ja-JP'] as const
export type SettingsLanguage = (typeof SETTINGS_LANGUAGES)[number]

export interface SettingsRecord {
  id: string
  geminiApiKey?: string
  openaiApiKey?: string
  claudeApiKey?: string
  huggingfaceToken?: string
  localModelEndpoint?: string
  localModelName?: string
  preferredProvider: AiProviderId
  preferredModel?: string
  aiRouting: Record<AiPurpose, PurposeRouting>
  providerDiagnostics: Partial<Record<AiProviderId, ProviderDiagnostic>>
  theme: ThemeName
  language: SettingsLanguage
  brandSettings: BrandRecord
  notifications: NotificationSettings
  /** Edited by their own settings sections; kept as plain JSON records here. */
  automationSettings?: UnknownRecord
  jobTaxonomy?: UnknownRecord
  emailTransportSettings?: UnknownRecord
  hasGeminiKey?: boolean
  hasOpenaiKey?: boolean
  hasClaudeKey?: boolean
  hasHuggingfaceToken?: boolean
  hasEmailTransportPassword?: boolean
  hasLocalKey?: boolean
}

const LOCAL_HOSTS = new Set(['localhost', '127.0.0.1', '[::1]'])
const PLAIN_LOCAL_ROOTS = new Set(['http://localhost:11434', 'http://127.0.0.1:11434'])

/** A local endpoint must stay on this machine; anything else is dropped so the default applies. */
export function normalizeLocalEndpoint(value: unknown): string | undefined {
  if (typeof value !== 'string') return undefined
  let text = value.trim().replace(/\/+$/, '')
  if (!text) return undefined
  if (PLAIN_LOCAL_ROOTS.has(text)) text = `${text}/v1`
  let url: URL
  try {
    url = new URL(text)
  } catch {
    return undefined
  }
  if (url.protocol !== 'http:' && url.protocol !== 'https:') return undefined
  if (url.username || url.password || !LOCAL_HOSTS.has(url.hostname)) return undefined
  return text
}

function normalizeDiagnostic(provider: AiProviderId, value: unknown): ProviderDiagnostic | undefined {
  if (!isRecord(value)) return undefined
  return {
    provider,
    code: asMember(value.code, DIAGNOSTIC_CODES) ?? 'error',
    checkedAt: asText(value.checkedAt) ?? (value.checkedAt instanceof Date ? value.checkedAt.toISOString() : new Date(0).toISOString()),
    endpoint: asText(value.endpoint),
    selectedModel: asText(value.selectedModel),
    message: asText(value.message),
    availableModels: asTextList(value.availableModels),
    jsonProbe: normalizeJsonProbe(value.jsonProbe),
  }
}

function normalizeRouting(value: unknown, preferred: AiProviderId): Record<AiPurpose, PurposeRouting> {
  const given = isRecord(value) ? value : {}
  const routing = {} as Record<AiPurpose, PurposeRouting>
  for (const purpose of AI_PURPOSES) {
    const entry = isRecord(given[purpose]) ? (given[purpose] as UnknownRecord) : {}
    const model = asText(entry.model)?.trim()
    routing[purpose] = { provider: asMember(entry.provider, AI_PROVIDER_IDS) ?? preferred, ...(model ? { model } : {}) }
  }
  return routing
}

function normalizeNotifications(value: unknown): NotificationSettings {
  const given = isRecord(value) ? value : {}
  return {
    achievements: asBoolean(given.achievements) ?? true,
    dailyChallenges: asBoolean(given.dailyChallenges) ?? true,
    levelUp: asBoolean(given.levelUp) ?? true,
    jobAlerts: asBoolean(given.jobAlerts) ?? true,
  }
}

/** The settings record, or nothing when the answer is no record with an id. */
export function normalizeSettings(value: unknown): SettingsRecord | undefined {
  if (!isRecord(value)) return undefined
  const id = asText(value.id)
  if (!id) return undefined
  const preferredProvider = asMember(value.preferredProvider, AI_PROVIDER_IDS) ?? DEFAULT_PROVIDER
  const diagnostics: Partial<Record<AiProviderId, ProviderDiagnostic>> = {}
  const givenDiagnostics = isRecord(value.providerDiagnostics) ? value.providerDiagnostics : {}
  for (const provider of AI_PROVIDER_IDS) {
    const diagnostic = normalizeDiagnostic(provider, givenDiagnostics[provider])
    if (diagnostic) diagnostics[provider] = diagnostic
  }
  return {
    id,
    geminiApiKey: asText(value.geminiApiKey),
    openaiApiKey: asText(value.openaiApiKey),
    claudeApiKey: asText(value.claudeApiKey),
    huggingfaceToken: asText(value.huggingfaceToken),
    localModelEndpoint: normalizeLocalEndpoint(value.localModelEndpoint),
    localModelName: asText(value.localModelName),
    preferredProvider,
    preferredModel: asText(value.preferredModel),
    aiRouting: normalizeRouting(value.aiRouting, preferredProvider),
    providerDiagnostics: diagnostics,
    theme: normalizeTheme(typeof value.theme === 'string' ? value.theme : undefined),
    language: asMember(value.language, SETTINGS_LANGUAGES) ?? 'en-US',
    brandSettings: resolveBrand(value.brandSettings),
    notifications: normalizeNotifications(value.notifications),
    automationSettings: asJsonRecord(value.automationSettings),
    jobTaxonomy: asJsonRecord(value.jobTaxonomy),
    emailTransportSettings: asJsonRecord(value.emailTransportSettings),
    hasGeminiKey: asBoolean(value.hasGeminiKey),
    hasOpenaiKey: asBoolean(value.hasOpenaiKey),
    hasClaudeKey: asBoolean(value.hasClaudeKey),
    hasHuggingfaceToken: asBoolean(value.hasHuggingfaceToken),
    hasEmailTransportPassword: asBoolean(value.hasEmailTransportPassword),
    hasLocalKey: asBoolean(value.hasLocalKey),
  }
}
