const FOCUSABLE_SELECTOR = [
  'a[href]',
  'area[href]',
  'button:not([disabled])',
  "input:not([disabled]):not([type='hidden'])",
  'select:not([disabled])',
  'textarea:not([disabled])',
  'iframe',
  'object',
  'embed',
  "[contenteditable='true']",
  "[tabindex]:not([tabindex='-1'])",
].join(', ')

function isRendered(element: HTMLElement): boolean {
  return element.getClientRects().length > 0
}

/** Elements inside the container that Tab can reach, in document order. */
export function focusableElements(container: HTMLElement, rendered: (element: HTMLElement) => boolean = isRendered): HTMLElement[] {
  return Array.from(container.querySelectorAll<HTMLElement>(FOCUSABLE_SELECTOR)).filter(
    (element) => !element.hasAttribute('disabled') && element.getAttribute('aria-hidden') !== 'true' && rendered(element),
  )
}

/**
 * Where Tab (or Shift+Tab) should move focus to keep it inside the container, or
 * nothing when the browser's own move already stays inside.
 */
export function trappedFocusTarget(
  container: HTMLElement,
  active: Element | null,
  backwards: boolean,
  rendered?: (element: HTMLElement) => boolean,
): HTMLElement | undefined {
  const focusable = focusableElements(container, rendered)
  const first = focusable[0]
  const last = focusable[focusable.length - 1]
  if (!first || !last) return container
  if (!active || !container.contains(active)) return first
  if (!backwards && active === last) return first
  if (backwards && (active === first || active === container)) return last
  return undefined
}
