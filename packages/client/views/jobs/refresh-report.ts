import { asText, isRecord } from '~/core/records/normalizers'

export interface RefreshReport {
  /** What the sources that could not be read (fully) said. */
  failures: string[]
  /** The server's one-line summary of the refresh. */
  summary?: string
}

/** What a refresh answer tells the user: failing sources first, else the summary. */
export function readRefreshReport(answer: unknown): RefreshReport {
  if (!isRecord(answer)) return { failures: [] }
  const sources = Array.isArray(answer.sources) ? answer.sources.filter(isRecord) : []
  const failures = sources.flatMap((source) => (source.status === 'ok' ? [] : (asText(source.error) ?? [])))
  return { failures, summary: asText(answer.message) }
}
