import { ref, type Ref } from 'vue'

const registry = new Map<string, Ref<unknown>>()

/**
 * Named state shared by every component for the life of the page. The first user
 * of a key supplies its default; later users get the same value.
 */
export function useSharedState<T>(key: string, init: () => T): Ref<T> {
  let state = registry.get(key)
  if (!state) {
    state = ref(init()) as Ref<unknown>
    registry.set(key, state)
  }
  return state as Ref<T>
}

/** Forgets every key, as a reload would. */
export function clearSharedState(): void {
  registry.clear()
}
