import { asNumber, isRecord } from '~/core/records/normalizers'
import type { Capability } from '../capability-audit'
import type { AutomationRun } from '../run-record'

export const SCRAPE_TARGETS = [
  { target: 'studios', segment: 'studios', kind: 'studios' },
  { target: 'jobs_hitmarker', segment: 'hitmarker', kind: 'jobs' },
  { target: 'jobs_grackle', segment: 'grackle', kind: 'jobs' },
  { target: 'jobs_workwithindies', segment: 'workwithindies', kind: 'jobs' },
  { target: 'jobs_remotegamejobs', segment: 'remotegamejobs', kind: 'jobs' },
  { target: 'jobs_gamesjobsdirect', segment: 'gamesjobsdirect', kind: 'jobs' },
  { target: 'jobs_pocketgamer', segment: 'pocketgamer', kind: 'jobs' },
] as const
export type ScrapeTarget = (typeof SCRAPE_TARGETS)[number]
export type TargetKind = ScrapeTarget['kind']

export type RunState = 'idle' | 'running' | 'success' | 'error'

export interface TargetState {
  runState: RunState
  message: string
  lastRunAt: unknown
  scheduledRunAt: string
  latestRun: AutomationRun | undefined
}

export function initialTargetStates(): Record<string, TargetState> {
  return Object.fromEntries(
    SCRAPE_TARGETS.map(({ target }) => [target, { runState: 'idle', message: '', lastRunAt: undefined, scheduledRunAt: '', latestRun: undefined }]),
  )
}

export function kindOf(target: string): TargetKind {
  return target === 'studios' ? 'studios' : 'jobs'
}

/** Audit entries of scrape targets. */
export function scrapeCapabilities(capabilities: readonly Capability[]): Capability[] {
  return capabilities.filter((entry) => entry.category === 'scrape' && entry.target !== undefined)
}

export function isReady(entry: Capability): boolean {
  return entry.configured && entry.issues.length === 0
}

function outputErrors(output: unknown): string[] {
  if (!isRecord(output)) return []
  const texts: string[] = []
  if (typeof output.error === 'string') texts.push(output.error)
  if (Array.isArray(output.errors)) texts.push(...output.errors.filter((entry): entry is string => typeof entry === 'string'))
  return texts.map((text) => text.trim()).filter((text) => text !== '')
}

export interface RunVerdict {
  failed: boolean
  /** The first output error, else the run's error when it is text; nothing else. */
  message?: string
}

function runError(error: unknown): string | undefined {
  if (typeof error === 'string') return error
  return isRecord(error) && typeof error.message === 'string' ? error.message : undefined
}

/**
 * Whether a returned scrape run failed: ended as an error or cancelled, aborted, timed out or
 * with a non-zero exit code; else errors in its output fail it only when it stored nothing
 * (no or zero counts).
 */
export function scrapeVerdict(run: AutomationRun): RunVerdict {
  const errors = outputErrors(run.output)
  const ownError = runError(run.error)
  const exitCode = asNumber(run.exitCode)
  const ended = run.status === 'error' || run.status === 'cancelled'
  if (ended || run.aborted === true || run.timedOut === true || (exitCode !== undefined && exitCode !== 0)) {
    return { failed: true, message: errors[0] ?? ownError }
  }
  if (errors.length === 0) return { failed: false }
  const output = isRecord(run.output) ? run.output : {}
  const scraped = asNumber(output.scraped)
  const upserted = asNumber(output.upserted)
  const nothing = (scraped === undefined && upserted === undefined) || ((scraped ?? 0) === 0 && (upserted ?? 0) === 0)
  return nothing ? { failed: true, message: errors[0] ?? ownError } : { failed: false }
}

/** The overall state of the job targets: running, else error, else success, else idle. */
export function jobScraperState(states: Record<string, TargetState>): RunState {
  const jobs = SCRAPE_TARGETS.filter(({ kind }) => kind === 'jobs').map(({ target }) => states[target]?.runState)
  if (jobs.includes('running')) return 'running'
  if (jobs.includes('error')) return 'error'
  if (jobs.includes('success')) return 'success'
  return 'idle'
}
