import { onBeforeUnmount, onMounted, ref, type Ref } from 'vue'

/** The window's minimum size (960 × 640) keeps the desktop layout; narrower browsers get the dock. */
export const WIDE_SCREEN_QUERY = '(min-width: 56rem)'

/** Follows the wide-screen media query; `onChange` runs on mount and on every change. */
export function useWideScreen(onChange: (wide: boolean) => void): Ref<boolean> {
  const wide = ref(false)
  let query: MediaQueryList | undefined
  const update = () => {
    wide.value = query?.matches ?? false
    onChange(wide.value)
  }
  onMounted(() => {
    query = window.matchMedia(WIDE_SCREEN_QUERY)
    update()
    query.addEventListener('change', update)
  })
  onBeforeUnmount(() => query?.removeEventListener('change', update))
  return wide
}
