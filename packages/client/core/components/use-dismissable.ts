import { onBeforeUnmount, onMounted, type Ref } from 'vue'

/**
 * Closes a popup on a pointer press outside its root and on Escape anywhere in the
 * document, for as long as the component is mounted.
 */
export function useDismissable(root: Ref<HTMLElement | undefined>, isOpen: () => boolean, close: () => void): void {
  function onPointerDown(event: PointerEvent): void {
    if (isOpen() && root.value && !root.value.contains(event.target as Node)) close()
  }
  function onKeydown(event: KeyboardEvent): void {
    if (isOpen() && event.key === 'Escape') close()
  }
  onMounted(() => {
    document.addEventListener('pointerdown', onPointerDown)
    document.addEventListener('keydown', onKeydown)
  })
  onBeforeUnmount(() => {
    document.removeEventListener('pointerdown', onPointerDown)
    document.removeEventListener('keydown', onKeydown)
  })
}
