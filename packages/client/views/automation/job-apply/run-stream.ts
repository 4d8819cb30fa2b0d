import type { RunEvent } from '../run-record'

export interface StreamRow {
  key: string
  timestamp: string
  stageKey: string
  statusKey: string
  /** A text, or the key of one (with its placeholders). */
  message: { text?: string; key?: string }
}

const RECENT = 12

/** The last twelve accepted events, newest first, as the run card shows them. */
export function recentRows(events: readonly RunEvent[]): StreamRow[] {
  return events
    .slice(-RECENT)
    .reverse()
    .map((event) => {
      const base = { key: `${event.runId}-${event.sequence}`, timestamp: event.timestamp }
      if (event.eventType === 'progress') {
        const message = event.message?.trim() || event.action
        return { ...base, stageKey: 'automation.jobApply.run.stages.progress', statusKey: `automation.runs.statusOptions.${event.status}`, message: { text: message } }
      }
      if (event.eventType === 'result') {
        const ok = event.result.success
        return {
          ...base,
          stageKey: 'automation.jobApply.run.stages.result',
          statusKey: ok ? 'automation.runs.statusOptions.success' : 'automation.runs.statusOptions.error',
          message: ok
            ? { key: 'automation.jobApply.run.messages.completed' }
            : event.result.error
              ? { text: event.result.error }
              : { key: 'automation.jobApply.run.messages.completedWithError' },
        }
      }
      return {
        ...base,
        stageKey: 'automation.jobApply.run.stages.error',
        statusKey: 'automation.runs.statusOptions.error',
        message: event.error.message ? { text: event.error.message } : { key: 'automation.jobApply.run.messages.protocolError' },
      }
    })
}
