import { asNumber, asText, isRecord } from '~/core/records/normalizers'

export interface RefreshReport {
  /** Whether any job was read at all; a refresh without sources or postings read none. */
  readAnything: boolean
  /** The sources that could not be read (fully), by company or board name. */
  failedSources: string[]
  /** The server's one-line summary of the refresh. */
  summary?: string
}

function sourceName(source: Record<string, unknown>): string | undefined {
  return asText(source.company) ?? asText(source.token) ?? asText(source.type)
}

/** What a refresh answer tells the user. */
export function readRefreshReport(answer: unknown): RefreshReport {
  if (!isRecord(answer)) return { readAnything: false, failedSources: [] }
  const sources = Array.isArray(answer.sources) ? answer.sources.filter(isRecord) : []
  const failedSources = sources.flatMap((source) => (source.status === 'ok' ? [] : (sourceName(source) ?? [])))
  const fetched = asNumber(answer.fetched) ?? sources.reduce((sum, source) => sum + (asNumber(source.fetched) ?? 0), 0)
  return { readAnything: sources.length > 0 && fetched > 0, failedSources, summary: asText(answer.message) }
}
