import { computed, nextTick, onScopeDispose, watch, type Ref } from 'vue'
import { onBeforeRouteLeave, useRoute, useRouter, type LocationQuery } from 'vue-router'
import { VIEW_PATHS } from '~/core/config/view-paths'
import { useSharedState } from '~/core/state/shared-state'
import { STATE_KEYS } from '~/core/state/state-keys'
import { boardQuery, readBoardQuery, sameBoardQuery, type BoardState } from './board-query'
import type { JobFilters } from './job-filters'

export interface BoardStateRefs {
  searchText: Ref<string>
  filters: JobFilters
  page: Ref<number>
}

const namesBoard = (query: LocationQuery) => Object.keys(boardQuery(readBoardQuery(query))).length > 0

// Each address change is a history write, which costs the browser milliseconds: while the user
// types, the address follows once the typing has paused this long.
const ADDRESS_QUIET_MS = 300

/**
 * Keeps the board's search, filters and page in its address for the session. The board
 * opens on what its address names; a plain link to the board (the sidebar, the
 * breadcrumb of a job) opens it as the user left it.
 */
export function useBoardAddress() {
  const route = useRoute()
  const router = useRouter()
  const remembered = useSharedState<Record<string, string>>(STATE_KEYS.JOBS_BOARD, () => ({}))
  const initial: BoardState = readBoardQuery(namesBoard(route.query) ? route.query : remembered.value)

  /** Follows the board's state from now on; call once its refs exist. */
  function follow(state: BoardStateRefs): void {
    const onBoard = () => route.path === VIEW_PATHS.jobs
    const current = computed(() => boardQuery({ searchText: state.searchText.value, filters: { ...state.filters }, page: state.page.value }))
    let applying = false
    let quietUntil = 0
    let pendingWrite: ReturnType<typeof setTimeout> | undefined
    let written: Record<string, string> | undefined

    function writeAddress(query: Record<string, string>): void {
      pendingWrite = undefined
      if (!onBoard() || sameBoardQuery(route.query, query)) return
      written = query
      void router.replace({ query })
    }

    /** `byUser`: a change the user made on the board, which may be one of a quick succession. */
    function publish(query: Record<string, string>, byUser = false): void {
      remembered.value = query
      clearTimeout(pendingWrite)
      const now = performance.now()
      if (!byUser || now >= quietUntil) writeAddress(query)
      else pendingWrite = setTimeout(() => writeAddress(current.value), ADDRESS_QUIET_MS)
      if (byUser) quietUntil = now + ADDRESS_QUIET_MS
    }
    onScopeDispose(() => clearTimeout(pendingWrite))
    // Leaving with a write still waiting: the entry being left takes it at once, so Back finds
    // the board as the user left it.
    onBeforeRouteLeave(() => {
      if (pendingWrite === undefined) return
      clearTimeout(pendingWrite)
      pendingWrite = undefined
      router.options.history.replace(router.resolve({ path: VIEW_PATHS.jobs, query: current.value }).fullPath)
    })

    async function apply(next: BoardState): Promise<void> {
      applying = true
      state.searchText.value = next.searchText
      Object.assign(state.filters, next.filters)
      // Changed criteria send the pager to page 1 on the next tick; the named page comes after.
      await nextTick()
      state.page.value = next.page
      applying = false
      publish(current.value)
    }

    publish(current.value)
    watch(current, (query) => {
      if (!applying) publish(query, true)
    })
    watch(
      () => route.query,
      (query) => {
        if (!onBoard() || applying || sameBoardQuery(query, current.value)) return
        // The board's own earlier write arriving while a newer one waits for the typing to pause.
        if (pendingWrite !== undefined && written && sameBoardQuery(query, written)) return
        if (namesBoard(query)) void apply(readBoardQuery(query))
        else publish(current.value)
      },
    )
  }

  return { initial, follow }
}
