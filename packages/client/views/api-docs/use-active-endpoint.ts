import { onBeforeUnmount, ref, type Ref } from 'vue'

const THRESHOLDS = [0.1, 0.3, 0.5, 0.8]
const ROOT_MARGIN = '-20% 0px -60% 0px'
// After a chosen scroll the sections passing by must not take the mark away from the choice.
const CHOSEN_SCROLL_QUIET_MS = 250

export interface ActiveEndpoint {
  activeId: Ref<string>
  observe: (sections: HTMLElement[]) => void
  /** Scrolls to the endpoint's section; a choice also focuses it and replaces the hash. */
  jump: (id: string, how: { smooth: boolean; focus: boolean; replaceHash: boolean }) => void
}

function replaceHash(id: string): void {
  history.replaceState(history.state, '', `#${id}`)
}

/** Which endpoint section is in view, following scrolling, for the navigator's mark. */
export function useActiveEndpoint(): ActiveEndpoint {
  const activeId = ref('')
  const ratios = new Map<string, { ratio: number; top: number }>()
  let observer: IntersectionObserver | undefined
  let quietUntil = 0

  function pick(): void {
    let best: { id: string; ratio: number; top: number } | undefined
    for (const [id, seen] of ratios) {
      if (seen.ratio <= 0) continue
      if (!best || seen.ratio > best.ratio || (seen.ratio === best.ratio && seen.top < best.top)) best = { id, ...seen }
    }
    if (!best || best.id === activeId.value) return
    activeId.value = best.id
    replaceHash(best.id)
  }

  function observe(sections: HTMLElement[]): void {
    observer?.disconnect()
    ratios.clear()
    activeId.value = sections[0]?.id ?? ''
    if (typeof IntersectionObserver === 'undefined') return
    observer = new IntersectionObserver(
      (entries) => {
        for (const entry of entries) ratios.set(entry.target.id, { ratio: entry.isIntersecting ? entry.intersectionRatio : 0, top: entry.boundingClientRect.top })
        if (Date.now() >= quietUntil) pick()
      },
      { threshold: THRESHOLDS, rootMargin: ROOT_MARGIN },
    )
    for (const section of sections) observer.observe(section)
  }

  function jump(id: string, how: { smooth: boolean; focus: boolean; replaceHash: boolean }): void {
    const section = document.getElementById(id)
    if (!section) return
    quietUntil = Date.now() + CHOSEN_SCROLL_QUIET_MS
    activeId.value = id
    section.scrollIntoView({ behavior: how.smooth ? 'smooth' : 'auto', block: 'start' })
    if (how.focus) section.focus({ preventScroll: true })
    if (how.replaceHash) replaceHash(id)
  }

  onBeforeUnmount(() => observer?.disconnect())
  return { activeId, observe, jump }
}
