import { useSharedState } from './shared-state'

const counters = new Map<string, number>()

/** Runs an operation while the shared flag stays true; overlapping operations are counted. */
export async function withLoading<T>(flagKey: string, operation: () => Promise<T>): Promise<T> {
  const flag = useSharedState(flagKey, () => false)
  counters.set(flagKey, (counters.get(flagKey) ?? 0) + 1)
  flag.value = true
  try {
    return await operation()
  } finally {
    const remaining = (counters.get(flagKey) ?? 1) - 1
    if (remaining <= 0) {
      counters.delete(flagKey)
      flag.value = false
    } else {
      counters.set(flagKey, remaining)
    }
  }
}
