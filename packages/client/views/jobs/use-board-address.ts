import { computed, nextTick, watch, type Ref } from 'vue'
import { useRoute, useRouter, type LocationQuery } from 'vue-router'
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

    function publish(query: Record<string, string>): void {
      remembered.value = query
      if (onBoard() && !sameBoardQuery(route.query, query)) void router.replace({ query })
    }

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
      if (!applying) publish(query)
    })
    watch(
      () => route.query,
      (query) => {
        if (!onBoard() || applying || sameBoardQuery(query, current.value)) return
        if (namesBoard(query)) void apply(readBoardQuery(query))
        else publish(current.value)
      },
    )
  }

  return { initial, follow }
}
