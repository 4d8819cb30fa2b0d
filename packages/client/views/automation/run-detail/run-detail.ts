import { asDateText, asNumber, asText, isRecord } from '~/core/records/normalizers'
import { FULL_SCALE } from '~/core/state/constants'
import type { AutomationRun, RunEvent } from '../run-record'

// Cancelled keeps its own label: a stopped run is neither pending nor failed.
export const DETAIL_STATUSES = ['pending', 'running', 'success', 'error', 'skipped', 'cancelled'] as const
export type DetailStatus = (typeof DETAIL_STATUSES)[number]

export function detailStatus(value: unknown): DetailStatus {
  return (DETAIL_STATUSES as readonly unknown[]).includes(value) ? (value as DetailStatus) : 'pending'
}

export interface RunDetail {
  id: string
  updatedAt: string
  status: DetailStatus
  progress?: number
  screenshots: string[]
  input?: Record<string, unknown>
  output?: unknown
  error: string | undefined
  hasError: boolean
}

/** A run with a non-blank id, status and updatedAt, as the detail view reads it. */
export function runDetail(run: AutomationRun | undefined): RunDetail | undefined {
  if (!run) return undefined
  const id = asText(run.id)
  const updatedAt = asDateText(run.updatedAt)
  if (!id || !asText(run.status) || !updatedAt) return undefined
  const error = typeof run.error === 'string' ? run.error : isRecord(run.error) ? asText(run.error.message) : undefined
  return {
    id,
    updatedAt,
    status: detailStatus(run.status),
    progress: asNumber(run.progress),
    screenshots: Array.isArray(run.screenshots) ? run.screenshots.filter((entry): entry is string => typeof entry === 'string') : [],
    input: isRecord(run.input) ? run.input : undefined,
    output: run.output ?? undefined,
    error,
    hasError: run.error !== null && run.error !== undefined,
  }
}

export function detailPercent(detail: RunDetail | undefined): number {
  return Math.min(FULL_SCALE, Math.max(0, Math.round(detail?.progress ?? 0)))
}

export interface TimelineEntry {
  key: string
  time: string
  stageKey: string
  status: DetailStatus
  message: { text?: string; key?: string }
}

function outputSteps(output: unknown): { action: string; status: string; message?: string }[] {
  if (!isRecord(output) || !Array.isArray(output.steps)) return []
  return output.steps.flatMap((step) =>
    isRecord(step) && asText(step.action) && ['ok', 'error', 'skipped'].includes(step.status as string)
      ? [{ action: step.action as string, status: step.status as string, message: asText(step.message) }]
      : [],
  )
}

/** The execution timeline: the events by sequence, else the output's steps, else the run's status. */
export function timeline(events: readonly RunEvent[], detail: RunDetail | undefined): TimelineEntry[] {
  if (events.length > 0) {
    return [...events]
      .sort((a, b) => a.sequence - b.sequence)
      .map((event) => {
        const base = { key: String(event.sequence), time: event.timestamp }
        if (event.eventType === 'progress') {
          const text = event.message?.trim() || event.action
          return { ...base, stageKey: 'automation.runDetail.stages.progress', status: detailStatus(event.status ?? 'running'), message: { text } }
        }
        if (event.eventType === 'result') {
          const ok = event.result.success
          return {
            ...base,
            stageKey: 'automation.runDetail.stages.result',
            status: ok ? 'success' : 'error',
            message: ok
              ? { key: 'automation.jobApply.run.messages.completed' }
              : event.result.error
                ? { text: event.result.error }
                : { key: 'automation.jobApply.run.messages.completedWithError' },
          } as TimelineEntry
        }
        return {
          ...base,
          stageKey: 'automation.runDetail.stages.error',
          status: 'error',
          message: event.error.message ? { text: event.error.message } : { key: 'automation.jobApply.run.messages.completedWithError' },
        } as TimelineEntry
      })
  }
  if (!detail) return []
  const steps = outputSteps(detail.output)
  if (steps.length > 0) {
    return steps.map((step, index) => ({
      key: `step-${index}`,
      time: detail.updatedAt,
      stageKey: 'automation.runDetail.stages.outputStep',
      status: step.status === 'ok' ? 'success' : step.status === 'skipped' ? 'skipped' : 'error',
      message: { text: step.message ?? step.action },
    }))
  }
  return [{ key: 'status', time: detail.updatedAt, stageKey: 'automation.runDetail.stages.runStatus', status: detail.status, message: { key: `automation.runDetail.statusOptions.${detail.status}` } }]
}
