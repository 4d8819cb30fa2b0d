import { asDateText, asNumber, asText, isRecord } from '~/core/records/normalizers'
import { FULL_SCALE } from '~/core/state/constants'
import type { AutomationRun } from '../run-record'

const RANK: Record<string, number> = { running: 0, pending: 1, error: 2, cancelled: 3, success: 4 }

function time(value: unknown): number {
  const text = asDateText(value)
  return text === undefined ? Number.NaN : Date.parse(text)
}

/** Running, pending, error, cancelled, success; newer first within a rank; then by id. */
export function sortRuns(runs: readonly AutomationRun[]): AutomationRun[] {
  return [...runs].sort((a, b) => {
    const rank = (RANK[String(a.status)] ?? RANK.success!) - (RANK[String(b.status)] ?? RANK.success!)
    if (rank !== 0) return rank
    const [ta, tb] = [time(a.createdAt), time(b.createdAt)]
    if (!Number.isNaN(ta) && !Number.isNaN(tb) && ta !== tb) return tb - ta
    return a.id < b.id ? -1 : a.id > b.id ? 1 : 0
  })
}

/** The list shown: each loaded run replaced by its event-updated entry when there is one. */
export function displayedRuns(loaded: readonly AutomationRun[], overlay: ReadonlyMap<string, AutomationRun>): AutomationRun[] {
  return sortRuns(loaded.map((run) => overlay.get(run.id) ?? run))
}

/** "N/A" is the view's; a number here is the rounded, clamped percent. */
export function runPercent(run: AutomationRun): number | undefined {
  const progress = asNumber(run.progress)
  return progress === undefined ? undefined : Math.min(FULL_SCALE, Math.max(0, Math.round(progress)))
}

function hostOf(text: string): string {
  try {
    return new URL(text).hostname || text
  } catch {
    return text
  }
}

/** What the run is about: its job, the posting's host, the scrape target, or how much it scraped. */
export function jobLabel(run: AutomationRun): string | undefined {
  const jobId = asText(run.jobId)
  if (jobId) return jobId
  if (isRecord(run.input)) {
    const url = asText(run.input.jobUrl)
    if (url) return hostOf(url.trim())
    const target = asText(run.input.target)
    if (target) return target
  }
  if (isRecord(run.output)) {
    const scraped = asNumber(run.output.scraped)
    if (scraped !== undefined) return String(scraped)
  }
  return undefined
}
