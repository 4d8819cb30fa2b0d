import { asBoolean, asNumber, asText, isRecord } from '~/core/records/normalizers'

export interface CapabilityIssue {
  code: string
  portalId?: string
  portalName?: string
}
export interface Capability {
  id: string
  name: string
  category: 'job_apply' | 'scrape'
  target?: string
  configured: boolean
  enabled: boolean
  issues: CapabilityIssue[]
  manualRunAvailable: boolean
  scheduledRunAvailable: boolean
  runHistoryAvailable: boolean
  liveUpdatesAvailable: boolean
}
export interface CapabilityAudit {
  summary: { total: number; configured: number; liveUpdatesAvailable: number }
  capabilities: Capability[]
}

function issue(value: unknown): CapabilityIssue | undefined {
  if (!isRecord(value)) return undefined
  const code = asText(value.code)
  if (!code) return undefined
  return { code, portalId: asText(value.portalId), portalName: asText(value.portalName) }
}

function capability(value: unknown): Capability | undefined {
  if (!isRecord(value)) return undefined
  const id = asText(value.id)
  const category = value.category === 'job_apply' || value.category === 'scrape' ? value.category : undefined
  if (!id || !category) return undefined
  const flag = (key: string) => asBoolean(value[key]) ?? false
  return {
    id,
    name: asText(value.name) ?? id,
    category,
    target: asText(value.target),
    configured: flag('configured'),
    enabled: asBoolean(value.enabled) ?? true,
    issues: Array.isArray(value.issues) ? value.issues.map(issue).filter((i): i is CapabilityIssue => !!i) : [],
    manualRunAvailable: flag('manualRunAvailable'),
    scheduledRunAvailable: flag('scheduledRunAvailable'),
    runHistoryAvailable: flag('runHistoryAvailable'),
    liveUpdatesAvailable: flag('liveUpdatesAvailable'),
  }
}

export function parseCapabilityAudit(value: unknown): CapabilityAudit {
  const record = isRecord(value) ? value : {}
  const summary = isRecord(record.summary) ? record.summary : {}
  const capabilities = Array.isArray(record.capabilities)
    ? record.capabilities.map(capability).filter((c): c is Capability => !!c)
    : []
  return {
    summary: {
      total: asNumber(summary.total) ?? 0,
      configured: asNumber(summary.configured) ?? 0,
      liveUpdatesAvailable: asNumber(summary.liveUpdatesAvailable) ?? 0,
    },
    capabilities,
  }
}

export type CapabilityStatus = 'available' | 'needsConfig' | 'unavailable'

/** Configured → available; with issues → needs config; else unavailable. */
export function capabilityStatus(entry: Capability): CapabilityStatus {
  if (entry.configured) return 'available'
  return entry.issues.length > 0 ? 'needsConfig' : 'unavailable'
}
