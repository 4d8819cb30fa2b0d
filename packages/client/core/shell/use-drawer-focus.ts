import { nextTick, watch, type Ref } from 'vue'

/** How many frames focusing the opened drawer may wait for it to become visible. */
const MAX_FRAMES_TO_SHOW = 30

export interface DrawerFocus {
  /** Closes the drawer and gives focus back to where it was before it opened. */
  close: () => void
  /** Escape inside the drawer closes it. */
  onKeydown: (event: KeyboardEvent) => void
}

/**
 * Keyboard handling of the narrow-screen navigation drawer: opening it moves focus to its
 * first link, Escape or the overlay closes it and focus goes back to the opener. A route
 * change also closes it, and then focus stays with the page the link opened.
 */
export function useDrawerFocus(open: Ref<boolean>, wide: Ref<boolean>, panel: Readonly<Ref<HTMLElement | null>>): DrawerFocus {
  let opener: HTMLElement | undefined

  function focusWhenShown(target: HTMLElement, frames = 0): void {
    // The drawer turns visible after its transition starts; focus does not land before.
    target.focus()
    if (document.activeElement !== target && frames < MAX_FRAMES_TO_SHOW && open.value) {
      requestAnimationFrame(() => focusWhenShown(target, frames + 1))
    }
  }

  watch(open, async (isOpen) => {
    if (wide.value || !isOpen) return
    opener = document.activeElement instanceof HTMLElement ? document.activeElement : undefined
    await nextTick()
    const first = panel.value?.querySelector<HTMLElement>('nav a[href]')
    if (first) focusWhenShown(first)
  })

  function close(): void {
    open.value = false
    opener?.focus()
    opener = undefined
  }

  function onKeydown(event: KeyboardEvent): void {
    if (event.key !== 'Escape' || wide.value || !open.value) return
    event.stopPropagation()
    close()
  }

  return { close, onKeydown }
}
