import { afterEach, describe, expect, it } from 'vitest'
import { createMemoryHistory, createRouter } from 'vue-router'
import { createShortcutHandler } from '~/core/shell/keyboard-shortcuts'

const Blank = { template: '<div />' }

function press(handler: ReturnType<typeof createShortcutHandler>, ...keys: string[]): void {
  for (const key of keys) handler.onKeydown(new KeyboardEvent('keydown', { key, cancelable: true }))
}

describe('shortcut navigation diagnostics with the real router', () => {
  const diagnostics: unknown[] = []
  const listener = (event: Event) => diagnostics.push((event as CustomEvent).detail)
  afterEach(() => {
    window.removeEventListener('korvane:diagnostic', listener)
    diagnostics.length = 0
  })

  it.each([
    ['a guard refuses it', () => false, 1],
    ['it goes through', () => true, 0],
  ])('reports the navigation when %s', async (_case, guard, reported) => {
    window.addEventListener('korvane:diagnostic', listener)
    const router = createRouter({ history: createMemoryHistory(), routes: [{ path: '/:any(.*)*', component: Blank }] })
    await router.push('/')
    router.beforeEach(guard)
    const handler = createShortcutHandler({ currentPath: () => router.currentRoute.value.path, navigate: (to) => router.push(to) })
    press(handler, 'g', 'j')
    await new Promise((resolve) => setTimeout(resolve, 0))
    expect(diagnostics).toEqual(
      Array.from({ length: reported }, () =>
        expect.objectContaining({ scope: 'keyboard-shortcuts', level: 'debug', values: expect.objectContaining({ to: '/jobs' }) }),
      ),
    )
    handler.dispose()
  })
})
