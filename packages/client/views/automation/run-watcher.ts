import { getCurrentScope, onScopeDispose, reactive } from 'vue'
import { ApiError } from '~/core/api/api-result'
import { describeError } from '~/core/api/describe-error'
import { applyWatchedEvent } from './run-updates'
import type { AutomationRun, RunEvent } from './run-record'
import { getRun, subscribeToRun } from './automation-service'

export type WatcherState = 'idle' | 'loading' | 'success' | 'empty' | 'errorRetryable' | 'errorNonRetryable' | 'unauthorized'

export interface RunWatcher {
  /** idle, loading, success, empty, errorRetryable, errorNonRetryable or unauthorized. */
  state: WatcherState
  /** The run as loaded, moved on by its events. */
  run: AutomationRun | undefined
  /** Accepted events in arrival order. */
  events: RunEvent[]
  /** Why the last load failed, with its HTTP status when known. */
  streamError: { message: string; statusCode?: number } | undefined
  /** A subscription is open. */
  isStreaming: boolean
  /** The run being watched. */
  activeRunId: string
  start: (runId: string) => Promise<void>
  retry: () => Promise<void>
  cancel: () => void
}

const UNAUTHORIZED = 401
const TOO_MANY = 429
const SERVER_ERRORS = 500

function stateOfFailure(status: number | undefined): WatcherState {
  if (status === UNAUTHORIZED) return 'unauthorized'
  if (status === undefined || status === TOO_MANY || status >= SERVER_ERRORS) return 'errorRetryable'
  return 'errorNonRetryable'
}

function stateOfRun(status: unknown): WatcherState {
  if (status === 'success') return 'success'
  if (status === 'error') return 'errorNonRetryable'
  if (status === 'pending' || status === 'running') return 'loading'
  return 'idle'
}

/**
 * Loads one run and applies its events until it ends. Each start takes a new request token,
 * so a slow answer or event of an earlier start is dropped; events must belong to the run and
 * come in increasing sequence (duplicates and stale ones are dropped). The owner's scope
 * ending cancels the watcher.
 */
export function useRunWatcher(fallbackMessage: () => string = () => ''): RunWatcher {
  let token = 0
  let unsubscribe: (() => void) | undefined
  const lastSequence = new Map<string, number>()

  const endSubscription = () => {
    unsubscribe?.()
    unsubscribe = undefined
    watcher.isStreaming = false
  }

  const accept = (requestToken: number, event: RunEvent) => {
    if (requestToken !== token || event.runId.trim() !== watcher.activeRunId) return
    const last = lastSequence.get(watcher.activeRunId)
    if (last !== undefined && event.sequence <= last) return
    lastSequence.set(watcher.activeRunId, event.sequence)
    watcher.events.push(event)
    if (!watcher.run || watcher.run.id.trim() !== watcher.activeRunId) return
    watcher.run = applyWatchedEvent(watcher.run, event)
    if (event.eventType === 'progress') {
      watcher.state = event.status === 'error' ? 'errorNonRetryable' : 'loading'
      if (event.status === 'error') endSubscription()
      return
    }
    watcher.state = watcher.run.status === 'success' ? 'success' : 'errorNonRetryable'
    endSubscription()
  }

  const watcher: RunWatcher = reactive<RunWatcher>({
    state: 'idle',
    run: undefined,
    events: [],
    streamError: undefined,
    isStreaming: false,
    activeRunId: '',
    async start(runId: string): Promise<void> {
      const requestToken = ++token
      endSubscription()
      watcher.events = []
      lastSequence.clear()
      watcher.streamError = undefined
      watcher.activeRunId = runId.trim()
      if (!watcher.activeRunId) {
        watcher.state = 'empty'
        watcher.run = undefined
        return
      }
      watcher.state = 'loading'
      let run: AutomationRun
      try {
        run = await getRun(watcher.activeRunId)
      } catch (error) {
        if (requestToken !== token) return
        const statusCode = error instanceof ApiError ? error.status : undefined
        watcher.run = undefined
        watcher.streamError = { message: describeError(error, fallbackMessage()), statusCode }
        watcher.state = stateOfFailure(statusCode)
        return
      }
      if (requestToken !== token) return
      watcher.run = run
      watcher.state = stateOfRun(run.status)
      if (run.status === 'success' || run.status === 'error') return
      unsubscribe = subscribeToRun(run.id, (event) => accept(requestToken, event))
      watcher.isStreaming = true
    },
    retry(): Promise<void> {
      return watcher.start(watcher.activeRunId)
    },
    cancel(): void {
      token += 1
      endSubscription()
      if (watcher.state === 'loading') watcher.state = 'idle'
    },
  })
  if (getCurrentScope()) onScopeDispose(() => watcher.cancel())
  return watcher
}
