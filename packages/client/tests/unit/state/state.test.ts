import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { effectScope, nextTick, ref } from 'vue'
import { useKeyedLoad } from '~/core/state/keyed-load'
import { queryDefaults } from '~/core/state/query-cache'
import { firstQueryText, optionalQueryText, validatedQueryText } from '~/core/state/query-readers'
import { clearSharedState, useSharedState } from '~/core/state/shared-state'
import { clearToasts, pushToast, toast, useToastQueue } from '~/core/state/toasts'
import { withLoading } from '~/core/state/with-loading'

function deferred<T>() {
  let resolve!: (value: T) => void
  let reject!: (reason: unknown) => void
  const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)))
  return { promise, resolve, reject }
}

beforeEach(() => clearSharedState())

describe('withLoading', () => {
  it('stays true until the last overlapping operation ends, failures included', async () => {
    const flag = useSharedState('test-loading', () => false)
    const first = deferred<void>()
    const second = deferred<void>()
    const a = withLoading('test-loading', () => first.promise)
    const b = withLoading('test-loading', () => second.promise)
    expect(flag.value).toBe(true)
    first.reject(new Error('early failure'))
    await expect(a).rejects.toThrow('early failure')
    expect(flag.value).toBe(true)
    second.resolve()
    await b
    expect(flag.value).toBe(false)
  })
})

describe('useKeyedLoad', () => {
  it('keeps only the latest run and resets data on failure', async () => {
    const runs = [deferred<string>(), deferred<string>(), deferred<string>()]
    let call = 0
    const scope = effectScope()
    const load = scope.run(() => useKeyedLoad('k1', () => runs[call++]!.promise, { default: () => 'none' }))!
    expect(load.status.value).toBe('pending')
    const second = load.refresh()
    runs[1]!.resolve('second')
    await second
    runs[0]!.resolve('stale first')
    await runs[0]!.promise
    await nextTick()
    expect(load.data.value).toBe('second')
    const third = load.refresh()
    runs[2]!.reject(new Error('down'))
    await third
    expect(load.status.value).toBe('error')
    expect(load.data.value).toBe('none')
    scope.stop()
  })

  it('shares one load per key and starts afresh once nobody uses it', async () => {
    const loader = vi.fn(async () => 'data')
    const one = effectScope()
    const two = effectScope()
    const a = one.run(() => useKeyedLoad('k2', loader))!
    const b = two.run(() => useKeyedLoad('k2', loader))!
    expect(a).toBe(b)
    await a.ready()
    one.stop()
    two.stop()
    const three = effectScope()
    three.run(() => useKeyedLoad('k2', loader))
    expect(loader).toHaveBeenCalledTimes(2)
    three.stop()
  })

  it('re-runs when a watched source changes', async () => {
    const id = ref(1)
    const scope = effectScope()
    const load = scope.run(() => useKeyedLoad('k3', async () => id.value * 10, { watch: [id] }))!
    await load.ready()
    id.value = 2
    await nextTick()
    await load.ready()
    expect(load.data.value).toBe(20)
    scope.stop()
  })
})

describe('toasts', () => {
  beforeEach(() => vi.useFakeTimers())
  afterEach(() => {
    clearToasts()
    vi.useRealTimers()
  })

  it('expires success after 5 s and errors after 8 s; 0 stays', () => {
    const { toasts } = useToastQueue()
    toast.success('saved')
    toast.error('failed')
    pushToast('sticky', 'info', { durationMs: 0 })
    pushToast('negative', 'warning', { durationMs: -1 })
    expect(toasts.value.map((entry) => entry.title)).toEqual(['Success', 'Error', 'Info', 'Warning'])
    vi.advanceTimersByTime(5000)
    expect(toasts.value.map((entry) => entry.message)).toEqual(['failed', 'sticky'])
    vi.advanceTimersByTime(3000)
    expect(toasts.value.map((entry) => entry.message)).toEqual(['sticky'])
  })

  it('adds nothing for a blank message and numbers ids', () => {
    expect(toast.error('   ')).toBe('')
    const id = toast.info('  hello  ', { title: 'Note' })
    expect(id).toMatch(/^toast-\d+$/)
    expect(useToastQueue().toasts.value[0]).toMatchObject({ message: 'hello', title: 'Note' })
  })

  it('stops the timer of a toast removed by hand', () => {
    const { toasts, removeToast } = useToastQueue()
    const id = toast.success('bye')
    removeToast(id)
    toast.success('next')
    vi.advanceTimersByTime(4999)
    expect(toasts.value).toHaveLength(1)
  })
})

describe('query cache defaults and query readers', () => {
  it.each<[unknown, unknown, unknown, { staleTime: number; retry: number; refetchOnWindowFocus: boolean }]>([
    ['soon', undefined, 'FALSE', { staleTime: 60000, retry: 1, refetchOnWindowFocus: false }],
    [-5, '3', true, { staleTime: 0, retry: 3, refetchOnWindowFocus: true }],
    ['1500', 'x', 'maybe', { staleTime: 1500, retry: 1, refetchOnWindowFocus: true }],
  ])('stale %j, retry %j, focus %j', (stale, retry, focus, expected) => {
    expect(queryDefaults({ queryStaleTimeMs: stale, queryRetryCount: retry, queryRefetchOnFocus: focus })).toEqual(expected)
  })

  it('reads query values', () => {
    expect(firstQueryText(['a', 'b'])).toBe('a')
    expect(firstQueryText([null])).toBe('')
    expect(optionalQueryText('')).toBeUndefined()
    const isMode = (text: string): text is 'a' | 'b' => text === 'a' || text === 'b'
    expect(validatedQueryText('c', isMode, 'a')).toBe('a')
    expect(validatedQueryText(['b'], isMode, 'a')).toBe('b')
  })
})
