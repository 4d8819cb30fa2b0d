import { asNumber, asText, isRecord } from '~/core/records/normalizers'

export interface StudioAnalytics {
  totalStudios: number
  byType: Record<string, number>
  bySize: Record<string, number>
  remoteWorkStudios: number
  topTechnologies: { name: string; count: number }[]
}

function countMap(value: unknown): Record<string, number> {
  if (!isRecord(value)) return {}
  return Object.fromEntries(Object.entries(value).filter((entry): entry is [string, number] => asNumber(entry[1]) !== undefined))
}

/** The analytics record, or nothing unless the answer is a record. */
export function normalizeStudioAnalytics(value: unknown): StudioAnalytics | undefined {
  if (!isRecord(value)) return undefined
  const technologies = Array.isArray(value.topTechnologies) ? value.topTechnologies : []
  return {
    totalStudios: asNumber(value.totalStudios) ?? 0,
    byType: countMap(value.byType),
    bySize: countMap(value.bySize),
    remoteWorkStudios: asNumber(value.remoteWorkStudios) ?? 0,
    topTechnologies: technologies.flatMap((item) => {
      const name = isRecord(item) ? asText(item.name) : undefined
      return name ? [{ name, count: asNumber((item as { count?: unknown }).count) ?? 0 }] : []
    }),
  }
}

/** A whole-number share of the total; 0 when the total is 0. */
export function percentOf(part: number, total: number): number {
  return total > 0 ? Math.round((part / total) * 100) : 0
}

export interface AnalyticsFigures {
  total: number
  remote: number
  remotePercent: number
  indie: number
  indiePercent: number
  onSiteOnly: number
  /** Bars are drawn against at least 1, so an empty dataset draws empty bars. */
  barMax: number
  technologyMax: number
}

export function analyticsFigures(analytics: StudioAnalytics): AnalyticsFigures {
  const total = analytics.totalStudios
  const remote = analytics.remoteWorkStudios
  const indie = analytics.byType.Indie ?? 0
  return {
    total,
    remote,
    remotePercent: percentOf(remote, total),
    indie,
    indiePercent: percentOf(indie, total),
    onSiteOnly: Math.max(0, total - remote),
    barMax: Math.max(1, total),
    technologyMax: Math.max(1, ...analytics.topTechnologies.map((item) => item.count)),
  }
}
