import { getCurrentScope, onScopeDispose, shallowRef, watch, type Ref } from 'vue'
import { subscribeToRun, type Unsubscribe } from '../run-events'
import { isLiveStatus, type AutomationRun } from '../run-record'
import { applyListedEvent } from '../run-updates'
import { displayedRuns } from './run-list'

/**
 * Keeps the rows of live runs moving: one subscription per live run, each event applied to
 * the run's overlay entry; a run that is no longer live stops being followed. Leaving the
 * view ends every subscription.
 */
export function useLiveRuns(loaded: Ref<AutomationRun[]>) {
  const overlay = shallowRef(new Map<string, AutomationRun>())
  const followed = new Map<string, Unsubscribe>()

  const stop = (id: string) => {
    followed.get(id)?.()
    followed.delete(id)
  }
  const follow = (run: AutomationRun) => {
    if (followed.has(run.id)) return
    followed.set(
      run.id,
      subscribeToRun(run.id, (event) => {
        const current = overlay.value.get(run.id) ?? loaded.value.find((entry) => entry.id === run.id) ?? run
        const next = applyListedEvent(current, event)
        overlay.value = new Map(overlay.value).set(run.id, next)
        if (!isLiveStatus(next.status)) stop(run.id)
      }),
    )
  }
  const shown = () => displayedRuns(loaded.value, overlay.value)

  watch(
    [loaded, overlay],
    () => {
      const live = new Set(shown().filter((run) => isLiveStatus(run.status)).map((run) => run.id))
      for (const id of [...followed.keys()]) if (!live.has(id)) stop(id)
      for (const run of shown()) if (live.has(run.id)) follow(run)
    },
    { immediate: true },
  )
  if (getCurrentScope()) onScopeDispose(() => [...followed.keys()].forEach(stop))
  return { overlay, shown }
}
