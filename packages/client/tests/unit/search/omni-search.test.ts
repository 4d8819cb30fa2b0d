import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { createApiClient } from '~/core/api/api-client'
import { setApiClient } from '~/core/api/client-instance'
import WorkspaceOmniSearch from '~/core/search/WorkspaceOmniSearch.vue'
import { clearSharedState } from '~/core/state/shared-state'
import { mountWithApp } from '../helpers/mount'

const requested: string[] = []

function answer(url: string): Response {
  const body = url.includes('/autocomplete')
    ? [{ text: 'unity developer', type: 'jobs' }]
    : { results: [{ type: 'jobs', id: '7', title: 'Unity Developer', subtitle: 'Lumen Games' }, { type: 'unknown', id: 'x' }] }
  return new Response(JSON.stringify(body), { headers: { 'content-type': 'application/json' } })
}

async function flush(): Promise<void> {
  for (let i = 0; i < 6; i += 1) await nextTick()
  await vi.advanceTimersByTimeAsync(0)
}

beforeEach(() => {
  vi.useFakeTimers()
  clearSharedState()
  requested.length = 0
  setApiClient(
    createApiClient({
      origin: 'http://127.0.0.1:3000',
      apiKey: () => undefined,
      onUnauthorized: () => undefined,
      fetch: async (input) => {
        requested.push(String(input).replace('http://127.0.0.1:3000', ''))
        return answer(String(input))
      },
    }),
  )
  document.body.innerHTML = '<div id="teleports"></div>'
})
afterEach(() => vi.useRealTimers())

async function openSearch() {
  const wrapper = mountWithApp(WorkspaceOmniSearch)
  window.dispatchEvent(new CustomEvent('kor:open-omni-search'))
  await flush()
  const input = document.getElementById('workspace-omni-search-input') as HTMLInputElement
  return { wrapper, input }
}

async function type(input: HTMLInputElement, text: string): Promise<void> {
  input.value = text
  input.dispatchEvent(new Event('input'))
  await nextTick()
}

describe('WorkspaceOmniSearch', () => {
  it('opens on the window event with the field focused', async () => {
    const { input } = await openSearch()
    expect(document.activeElement).toBe(input)
    expect(document.body.textContent).toContain('Start typing to search')
  })

  it('sends one autocomplete request 180 ms after the last keystroke, none for one letter', async () => {
    const { input } = await openSearch()
    await type(input, 'u')
    await vi.advanceTimersByTimeAsync(200)
    expect(requested).toEqual([])
    await type(input, 'un')
    await vi.advanceTimersByTimeAsync(100)
    await type(input, 'uni')
    await vi.advanceTimersByTimeAsync(179)
    expect(requested).toEqual([])
    await vi.advanceTimersByTimeAsync(1)
    await flush()
    expect(requested).toEqual(['/api/search/autocomplete?prefix=uni'])
    expect(document.body.textContent).toContain('unity developer')
  })

  it('submits the trimmed query, drops unknown kinds and clears on close', async () => {
    const { input } = await openSearch()
    await type(input, '  ui  ')
    input.form!.dispatchEvent(new Event('submit', { cancelable: true }))
    await flush()
    expect(requested).toContain('/api/search?q=ui')
    expect(input.value).toBe('ui')
    const results = document.querySelectorAll('ul[aria-label="Search workspace"] button')
    expect([...results].map((element) => element.getAttribute('aria-label'))).toEqual(['Open Unity Developer'])
    ;(document.querySelector('button[aria-label="Close workspace search"]') as HTMLButtonElement).click()
    await flush()
    window.dispatchEvent(new CustomEvent('kor:open-omni-search'))
    await flush()
    expect((document.getElementById('workspace-omni-search-input') as HTMLInputElement).value).toBe('')
    expect(document.body.textContent).toContain('Start typing to search')
  })

  it('drops the results once the query moves on, and arrow keys walk the list', async () => {
    const { input } = await openSearch()
    await type(input, 'unity')
    input.form!.dispatchEvent(new Event('submit', { cancelable: true }))
    await flush()
    const results = () => document.querySelectorAll('ul[aria-label="Search workspace"] button')
    expect(results()).toHaveLength(1)
    input.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowDown', bubbles: true }))
    expect(document.activeElement).toBe(results()[0])
    await type(input, 'unreal')
    expect(results()).toHaveLength(0)
    await vi.advanceTimersByTimeAsync(180)
    await flush()
    input.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowDown', bubbles: true }))
    expect(document.activeElement?.getAttribute('aria-label')).toBe('Use suggestion unity developer')
  })
})

