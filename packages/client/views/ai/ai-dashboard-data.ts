import { asBoolean, asNumber, asText, asTextList, isRecord } from '~/core/records/normalizers'
import { AI_PROVIDER_IDS, AI_PROVIDERS, DEFAULT_PROVIDER, type AiProviderId } from '~/core/settings/ai-providers'
import { distinctTexts, isProviderConfigured, routingModelOptions } from '~/core/settings/provider-status'
import type { SettingsRecord } from '~/core/settings/settings-record'
import { routingFor } from '~/core/settings/settings-store'

export const PROVIDER_HEALTH = ['healthy', 'degraded', 'down', 'unconfigured'] as const
export type ProviderHealth = (typeof PROVIDER_HEALTH)[number]

/** One provider on the dashboard. */
export interface DashboardProvider {
  id: AiProviderId
  iconId: AiProviderId
  models: string[]
  available: boolean
  health: ProviderHealth
  /** The server's reason when the provider is not healthy. */
  message?: string
}

export interface UsageFigures {
  totalRequests: number
  sessions: number
  successRate: number
  averageResponseSeconds: number
}

function isProviderId(value: unknown): value is AiProviderId {
  return (AI_PROVIDER_IDS as readonly unknown[]).includes(value)
}

function shaped(entry: Record<string, unknown>, id: AiProviderId, record: SettingsRecord | undefined): DashboardProvider {
  const serverModels = asTextList(entry.models).filter((model) => model.trim())
  const available = asBoolean(entry.available) ?? isProviderConfigured(id, record)
  const health = (PROVIDER_HEALTH as readonly unknown[]).includes(entry.health) ? (entry.health as ProviderHealth) : available ? 'healthy' : 'unconfigured'
  return {
    id,
    iconId: id,
    models: serverModels.length ? serverModels : [...AI_PROVIDERS[id].modelHints],
    available,
    health,
    message: asText(entry.message),
  }
}

/**
 * The providers of a model-list answer that name a catalogue provider; when none
 * do, the whole catalogue with its hints (degraded when configured).
 */
export function dashboardProviders(modelsAnswer: unknown, record: SettingsRecord | undefined): DashboardProvider[] {
  const listed = isRecord(modelsAnswer) && Array.isArray(modelsAnswer.providers) ? modelsAnswer.providers : []
  const providers = listed.filter(isRecord).flatMap((entry) => (isProviderId(entry.id) ? [shaped(entry, entry.id, record)] : []))
  if (providers.length) return providers
  return AI_PROVIDER_IDS.map((id) => {
    const configured = isProviderConfigured(id, record)
    return { id, iconId: id, models: [...AI_PROVIDERS[id].modelHints], available: configured, health: configured ? 'degraded' : 'unconfigured' }
  })
}

/** The figures of a usage answer; anything that is not a record reads as all zeros. */
export function usageFigures(usageAnswer: unknown): UsageFigures {
  const usage = isRecord(usageAnswer) ? usageAnswer : {}
  const totalRequests = asNumber(usage.totalMessages) ?? 0
  const userMessages = asNumber(usage.userMessages) ?? 0
  const assistantMessages = asNumber(usage.assistantMessages) ?? 0
  const successRate = userMessages > 0 ? Math.round((assistantMessages / userMessages) * 100) : totalRequests > 0 ? 100 : 0
  const latencyMs = asNumber(usage.averageLatencyMs) ?? 0
  return {
    totalRequests,
    sessions: asNumber(usage.sessions) ?? 0,
    successRate,
    averageResponseSeconds: Math.round(latencyMs / 100) / 10,
  }
}

/** The routing model options of a provider, extended with the models the server listed. */
export function providerModelOptions(provider: DashboardProvider | undefined, id: AiProviderId, record: SettingsRecord | undefined): string[] {
  return distinctTexts([...routingModelOptions(id, record), ...(provider?.models ?? [])])
}

/** The model to select for a provider: the chat routing's when it routes there, else its first option. */
export function modelFor(id: AiProviderId, providers: DashboardProvider[], record: SettingsRecord | undefined): string {
  const chat = routingFor(record, 'chat')
  if (chat.provider === id && chat.model.trim()) return chat.model
  const provider = providers.find((entry) => entry.id === id)
  return providerModelOptions(provider, id, record)[0] ?? provider?.models[0] ?? AI_PROVIDERS[id].modelHints[0] ?? ''
}

/** Provider and model selected when the dashboard has loaded: the chat routing's where it can. */
export function activeSelection(providers: DashboardProvider[], record: SettingsRecord | undefined): { provider: AiProviderId; model: string } {
  const chat = routingFor(record, 'chat')
  const provider = providers.some((entry) => entry.id === chat.provider) ? chat.provider : (providers[0]?.id ?? DEFAULT_PROVIDER)
  return { provider, model: modelFor(provider, providers, record) }
}
