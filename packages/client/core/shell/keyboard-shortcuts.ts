import { WINDOW_EVENTS, emitDiagnostic, sendWindowEvent } from '~/core/state/window-events'
import { KEYBOARD_SHORTCUTS, SHORTCUT_PREFIX, SHORTCUT_PREFIX_WINDOW_MS } from './navigation'

export interface ShortcutContext {
  currentPath: () => string
  /** Resolves with a failure value (or rejects) when the navigation did not happen. */
  navigate: (to: string) => Promise<unknown>
}

function isTextEntry(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false
  return target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement || target.isContentEditable
}

/** One key handler for the shell's shortcuts: Ctrl/Cmd+K or P, Ctrl/Cmd+Shift+K and "g" then a key. */
export function createShortcutHandler(context: ShortcutContext): { onKeydown: (event: KeyboardEvent) => void; dispose: () => void } {
  let prefixPending = false
  let timer: ReturnType<typeof setTimeout> | undefined

  function clearPrefix(): void {
    prefixPending = false
    if (timer !== undefined) clearTimeout(timer)
    timer = undefined
  }

  function onKeydown(event: KeyboardEvent): void {
    const key = event.key.toLowerCase()
    const command = event.ctrlKey || event.metaKey
    if (command && !event.shiftKey && !event.altKey && (key === 'k' || key === 'p')) {
      event.preventDefault()
      sendWindowEvent(WINDOW_EVENTS.openOmniSearch)
      return
    }
    if (command && event.shiftKey && !event.altKey && key === 'k') {
      event.preventDefault()
      sendWindowEvent(WINDOW_EVENTS.focusChat)
      return
    }
    if (isTextEntry(event.target) || event.altKey || command) return
    if (prefixPending) {
      clearPrefix()
      const shortcut = KEYBOARD_SHORTCUTS.find((entry) => entry.key === key)
      if (shortcut && context.currentPath() !== shortcut.to) {
        event.preventDefault()
        const refused = () =>
          emitDiagnostic('keyboard-shortcuts', 'debug', { message: 'Shortcut navigation failed (duplicate or guard)', to: shortcut.to })
        // The router resolves a refused navigation with a failure value instead of rejecting.
        context.navigate(shortcut.to).then((failure) => failure && refused(), refused)
      }
      return
    }
    if (key === SHORTCUT_PREFIX) {
      clearPrefix()
      prefixPending = true
      timer = setTimeout(clearPrefix, SHORTCUT_PREFIX_WINDOW_MS)
    }
  }

  return { onKeydown, dispose: clearPrefix }
}
