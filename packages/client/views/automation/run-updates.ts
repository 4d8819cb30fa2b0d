import { FULL_SCALE } from '~/core/state/constants'
import { asNumber } from '~/core/records/normalizers'
import type { AutomationRun, RunEvent } from './run-record'

type ProgressEvent = Extract<RunEvent, { eventType: 'progress' }>

export function percentOf(step: number | undefined, total: number | undefined): number | undefined {
  if (step === undefined || total === undefined || total <= 0) return undefined
  return Math.min(FULL_SCALE, Math.max(0, Math.round((step / total) * FULL_SCALE)))
}

function finished(run: AutomationRun, event: RunEvent): AutomationRun {
  if (event.eventType === 'result') {
    const result = event.result
    const steps = result.steps.length
    return {
      ...run,
      status: result.success ? 'success' : 'error',
      output: result,
      error: result.success ? null : (result.error ?? null),
      screenshots: result.screenshots.length > 0 ? result.screenshots : run.screenshots,
      progress: FULL_SCALE,
      currentStep: steps,
      totalSteps: steps,
      completedAt: event.timestamp,
      updatedAt: event.timestamp,
    }
  }
  if (event.eventType === 'error') {
    return { ...run, status: 'error', error: event.error, completedAt: event.timestamp, updatedAt: event.timestamp }
  }
  return run
}

function steps(run: AutomationRun, event: ProgressEvent) {
  return {
    currentStep: event.step ?? asNumber(run.currentStep),
    totalSteps: event.totalSteps ?? asNumber(run.totalSteps),
  }
}

/**
 * The run watcher's view of an event: a progress event never finishes a run (its "success"
 * reads as still running) and a running run never falls back to pending.
 */
export function applyWatchedEvent(run: AutomationRun, event: RunEvent): AutomationRun {
  if (event.eventType !== 'progress') return finished(run, event)
  const { currentStep, totalSteps } = steps(run, event)
  let status: string = event.status === 'success' ? 'running' : event.status
  if (status === 'pending' && run.status === 'running') status = 'running'
  return {
    ...run,
    currentStep,
    totalSteps,
    progress: percentOf(currentStep, totalSteps) ?? run.progress,
    status,
    updatedAt: event.timestamp,
  }
}

/**
 * The run list's view of an event: the event's status as it is, and the run's own progress
 * while it has one.
 */
export function applyListedEvent(run: AutomationRun, event: RunEvent): AutomationRun {
  if (event.eventType !== 'progress') return finished(run, event)
  const { currentStep, totalSteps } = steps(run, event)
  return {
    ...run,
    status: event.status,
    currentStep,
    totalSteps,
    progress: asNumber(run.progress) ?? percentOf(currentStep, totalSteps) ?? 0,
    updatedAt: event.timestamp,
  }
}
