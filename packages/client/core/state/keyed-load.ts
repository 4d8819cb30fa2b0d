import { computed, effectScope, getCurrentScope, onScopeDispose, shallowRef, watch, type ComputedRef, type EffectScope, type ShallowRef, type WatchSource } from 'vue'

export type KeyedLoadStatus = 'idle' | 'pending' | 'success' | 'error'

export interface KeyedLoad<T> {
  /** The last successful result, or the default. */
  data: ShallowRef<T>
  /** idle before the first run, then pending, success or error. */
  status: ShallowRef<KeyedLoadStatus>
  /** The failure of the last run, when it failed. */
  error: ShallowRef<unknown>
  /** Runs the load again; a pending run's outcome is discarded. */
  refresh: () => Promise<void>
  /** Settles when the run in progress (or the last one) has ended. */
  ready: () => Promise<void>
}

export interface KeyedLoadOptions<T> {
  default?: () => T
  watch?: WatchSource[]
}

interface Entry {
  load: KeyedLoad<unknown>
  loader: () => Promise<unknown>
  makeDefault: () => unknown
  users: number
  token: number
  running: Promise<void>
}

const entries = new Map<string, Entry>()

function run(entry: Entry): Promise<void> {
  const token = ++entry.token
  entry.load.status.value = 'pending'
  entry.running = entry
    .loader()
    .then(
      (value) => {
        if (token !== entry.token) return
        entry.load.data.value = value
        entry.load.error.value = undefined
        entry.load.status.value = 'success'
      },
      (error: unknown) => {
        if (token !== entry.token) return
        entry.load.data.value = entry.makeDefault()
        entry.load.error.value = error
        entry.load.status.value = 'error'
      },
    )
  return entry.running
}

/**
 * A named load of a view's data. Components that use the same key share one load;
 * it starts with the first of them and its data is dropped once none is left.
 */
export function useKeyedLoad<T>(key: string, loader: () => Promise<T>, options: KeyedLoadOptions<T> = {}): KeyedLoad<T> {
  const makeDefault = options.default ?? (() => undefined as T)
  let entry = entries.get(key)
  const created = !entry
  if (!entry) {
    const created: Entry = {
      loader,
      makeDefault,
      users: 0,
      token: 0,
      running: Promise.resolve(),
      load: {
        data: shallowRef(makeDefault()),
        status: shallowRef<KeyedLoadStatus>('idle'),
        error: shallowRef(),
        refresh: () => run(created),
        ready: () => created.running,
      },
    }
    entry = created
    entries.set(key, entry)
  }
  const current = entry
  current.loader = loader
  current.users += 1
  if (created) void run(current)
  if (getCurrentScope()) {
    if (options.watch?.length) watch(options.watch, () => void run(current))
    onScopeDispose(() => {
      current.users -= 1
      if (current.users <= 0 && entries.get(key) === current) {
        current.token += 1
        entries.delete(key)
      }
    })
  }
  return current.load as KeyedLoad<T>
}

export interface FollowingKeyedLoad<T> {
  data: ComputedRef<T>
  status: ComputedRef<KeyedLoadStatus>
  error: ComputedRef<unknown>
  refresh: () => Promise<void>
}

/**
 * A keyed load whose key is built from something that changes (a route id): each
 * new key starts its own load and the previous one is released.
 */
export function useKeyedLoadFor<T>(key: () => string, loader: () => Promise<T>, options: KeyedLoadOptions<T> = {}): FollowingKeyedLoad<T> {
  const current = shallowRef<KeyedLoad<T>>()
  let scope: EffectScope | undefined
  watch(
    key,
    (next) => {
      scope?.stop()
      scope = effectScope()
      current.value = scope.run(() => useKeyedLoad(next, loader, options))
    },
    { immediate: true },
  )
  onScopeDispose(() => scope?.stop())
  return {
    data: computed(() => current.value!.data.value),
    status: computed(() => current.value!.status.value),
    error: computed(() => current.value!.error.value),
    refresh: () => current.value!.refresh(),
  }
}
