import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { DOCK_ITEMS, PRIMARY_ITEMS } from '~/core/shell/navigation'
import { breadcrumbLabelKey, isDockItemActive, matchesItemPath, normalizePath } from '~/core/shell/path-matching'
import { createShortcutHandler } from '~/core/shell/keyboard-shortcuts'
import { quickActionLink } from '~/core/shell/quick-action-links'
import { createThemeToggle } from '~/core/shell/theme-toggle'
import { useTheme } from '~/core/records/theme'
import { clearSharedState } from '~/core/state/shared-state'
import { createMemoryValues, usePersistedValuesForTesting } from '~/core/storage/persisted-values'

const sidebarMarks = (path: string) => PRIMARY_ITEMS.filter((item) => matchesItemPath(path, item.to)).map((item) => item.id)
const dockMarks = (path: string) => DOCK_ITEMS.filter((item) => isDockItemActive(path, item)).map((item) => item.id)

describe('path matching', () => {
  it.each([
    ['', '/'],
    ['jobs//7/?x=1#y', '/jobs/7'],
    ['/', '/'],
  ])('normalises %j', (path, normalized) => {
    expect(normalizePath(path)).toBe(normalized)
  })

  it.each<[string, string[], string[], string]>([
    ['/jobs/abc', ['jobs'], ['jobs'], 'nav.jobs'],
    ['/automation/runs', ['automation'], ['jobs'], 'nav.automation'],
    ['/ai/dashboard', ['ai-dashboard'], ['ai-chat'], 'nav.aiDashboard'],
    ['/ai/chat', ['ai-chat'], ['ai-chat'], 'nav.aiChat'],
    ['/interview/history', ['interview'], [], 'nav.interview'],
    ['/', ['dashboard'], ['dashboard'], 'nav.dashboard'],
    ['/nowhere', [], [], 'nav.breadcrumbUnknown'],
  ])('%s', (path, sidebar, dock, crumb) => {
    expect(sidebarMarks(path)).toEqual(sidebar)
    expect(dockMarks(path)).toEqual(dock)
    expect(breadcrumbLabelKey(path)).toBe(crumb)
  })

  it('lets a parameter segment match anything', () => {
    expect(matchesItemPath('/jobs/7/notes', '/jobs/:id')).toBe(true)
    expect(matchesItemPath('/jobs', '/jobs/[id]')).toBe(false)
  })

  it('docks five items in order', () => {
    expect(DOCK_ITEMS.map((item) => item.id)).toEqual(['dashboard', 'jobs', 'resume', 'ai-chat', 'settings'])
  })
})

describe('quick action links', () => {
  it.each<[string, string, Record<string, string>, Record<string, string>]>([
    ['/ai/chat', '/studios/42', { job: '7' }, { studio: '42', job: '7' }],
    ['/studios', '/studios/analytics', { studio: 's' }, { studio: 's' }],
    ['/cover-letter', '/jobs/9', { resumeId: 'r' }, { job: '9' }],
    ['/ai/chat', '/resume', { resumeId: ' r1 ' }, { resumeId: 'r1' }],
    ['/resume', '/studios/42', {}, {}],
    ['/ai/chat', '/ai/chat', { job: '1' }, {}],
  ])('%s from %s', (target, path, query, carried) => {
    expect(quickActionLink(target, path, query)).toEqual({ path: target, query: carried })
  })
})

describe('keyboard shortcuts', () => {
  let navigate: ReturnType<typeof vi.fn<(to: string) => Promise<unknown>>>
  let path: string
  let handler: ReturnType<typeof createShortcutHandler>
  const key = (value: string, init: KeyboardEventInit = {}, target?: EventTarget) => {
    const event = new KeyboardEvent('keydown', { key: value, cancelable: true, ...init })
    if (target) Object.defineProperty(event, 'target', { value: target })
    handler.onKeydown(event)
    return event
  }

  beforeEach(() => {
    vi.useFakeTimers()
    path = '/'
    navigate = vi.fn(async (_to: string): Promise<unknown> => undefined)
    handler = createShortcutHandler({ currentPath: () => path, navigate })
  })
  afterEach(() => {
    handler.dispose()
    vi.useRealTimers()
  })

  it('goes to a view with "g" then its key, within 900 ms', () => {
    key('g')
    key('J', { shiftKey: true })
    expect(navigate).toHaveBeenCalledWith('/jobs')
    key('g')
    vi.advanceTimersByTime(901)
    key('j')
    expect(navigate).toHaveBeenCalledTimes(1)
  })

  it('"g" twice opens gamification; the current view is not navigated to again', () => {
    key('g')
    key('g')
    expect(navigate).toHaveBeenCalledWith('/gamification')
    path = '/settings'
    key('g')
    key('s')
    expect(navigate).toHaveBeenCalledTimes(1)
  })

  it('ignores keys typed into a field', () => {
    const input = document.createElement('input')
    key('g', {}, input)
    key('j', {}, input)
    expect(navigate).not.toHaveBeenCalled()
  })

  it('opens the search with Ctrl+K or Ctrl+P and focuses chat with Ctrl+Shift+K', () => {
    const received: string[] = []
    const listen = (name: string) => window.addEventListener(name, () => received.push(name))
    listen('kor:open-omni-search')
    listen('kor:focus-chat')
    const print = key('p', { ctrlKey: true })
    key('k', { metaKey: true })
    key('K', { ctrlKey: true, shiftKey: true })
    expect(print.defaultPrevented).toBe(true)
    expect(received).toEqual(['kor:open-omni-search', 'kor:open-omni-search', 'kor:focus-chat'])
  })

  it('reports a refused navigation as a debug diagnostic', async () => {
    const diagnostics: unknown[] = []
    window.addEventListener('korvane:diagnostic', (event) => diagnostics.push((event as CustomEvent).detail))
    navigate.mockRejectedValueOnce(new Error('guard'))
    key('g')
    key('d')
    path = '/jobs'
    key('g')
    key('d')
    await vi.runAllTimersAsync()
    expect(diagnostics).toEqual([expect.objectContaining({ scope: 'keyboard-shortcuts', level: 'debug' })])
  })
})

describe('theme toggle', () => {
  beforeEach(() => {
    clearSharedState()
    usePersistedValuesForTesting(createMemoryValues())
  })

  // Two quick toggles: corporate → business, then back to corporate. The first answer
  // arrives last and, were it obeyed, would leave the other theme on screen.
  it.each([
    ['the latest save succeeds', true, 'corporate'],
    ['the latest save fails', false, 'business'],
  ] as const)('lets only the latest answer decide: %s', async (_name, latestSaved, shown) => {
    const answers: { resolve: () => void; reject: (error: Error) => void }[] = []
    const toggle = createThemeToggle(() => new Promise<void>((resolve, reject) => answers.push({ resolve, reject })))
    const { theme } = useTheme()
    const first = toggle()
    const second = toggle()
    expect(theme.value).toBe('corporate')
    if (latestSaved) answers[1]!.resolve()
    else answers[1]!.reject(new Error('offline'))
    await second
    expect(theme.value).toBe(shown)
    if (latestSaved) answers[0]!.resolve()
    else answers[0]!.reject(new Error('slow failure'))
    await first
    expect(theme.value).toBe(shown)
  })

  it('returns to the theme shown before a failed save', async () => {
    const toggle = createThemeToggle(() => Promise.reject(new Error('offline')))
    const { theme } = useTheme()
    await toggle()
    expect(theme.value).toBe('corporate')
  })
})
