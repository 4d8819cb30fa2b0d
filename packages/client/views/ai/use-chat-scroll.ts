import { computed, onMounted, ref, watch, type Ref } from 'vue'
import type { ChatMessage } from './chat-message'

/** How close to the bottom (pixels) still counts as following the conversation. */
export const STICK_DISTANCE = 96

export interface ChatScrollSources {
  messages: Readonly<Ref<readonly ChatMessage[]>>
  loading: Readonly<Ref<boolean>>
  streaming: Readonly<Ref<boolean>>
  streamingContent: Readonly<Ref<string>>
}

/** One line per message: what changes when a message is added or grows. */
export function messageSignature(messages: readonly ChatMessage[]): string {
  return messages.map((message) => [message.id, message.role, message.timestamp, message.content].join('\u0000')).join('\n')
}

/**
 * Keeps the chat log at its newest message while the user follows it: the log
 * sticks to the bottom until the user scrolls away, and sticks again on return.
 */
export function useChatScroll(element: () => HTMLElement | undefined, sources: ChatScrollSources) {
  const stickToBottom = ref(true)

  function scrollToBottom(): void {
    requestAnimationFrame(() => {
      const log = element()
      if (log) log.scrollTop = log.scrollHeight
    })
  }

  function onScroll(log: HTMLElement): void {
    stickToBottom.value = log.scrollHeight - log.scrollTop - log.clientHeight <= STICK_DISTANCE
  }

  const signature = computed(() => messageSignature(sources.messages.value))
  watch(signature, () => {
    if (stickToBottom.value || sources.loading.value || sources.streaming.value) scrollToBottom()
  })
  // The reply being streamed grows without changing the messages.
  watch(sources.streamingContent, () => {
    if (stickToBottom.value) scrollToBottom()
  })
  watch(sources.streaming, (streaming) => {
    if (!streaming) return
    stickToBottom.value = true
    scrollToBottom()
  })
  onMounted(scrollToBottom)

  function jumpToLatest(): void {
    stickToBottom.value = true
    scrollToBottom()
  }

  return { stickToBottom, onScroll, scrollToBottom, jumpToLatest }
}
