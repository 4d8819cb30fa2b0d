/**
 * Keeps one editor's text in step with the same field in other windows of the client: every
 * local change posts the whole text; a received text replaces the document without being sent
 * back, so two windows never echo each other.
 */
export interface CollabChannel {
  /** Call after every local change. */
  publish: (text: string) => void
  close: () => void
}

export function openCollabChannel(name: string, apply: (text: string) => void): CollabChannel | undefined {
  if (typeof BroadcastChannel === 'undefined') return undefined
  const channel = new BroadcastChannel(name)
  let lastText: string | undefined
  channel.onmessage = (event: MessageEvent<unknown>) => {
    if (typeof event.data !== 'string' || event.data === lastText) return
    lastText = event.data
    apply(event.data)
  }
  return {
    publish(text) {
      if (text === lastText) return
      lastText = text
      channel.postMessage(text)
    },
    close: () => channel.close(),
  }
}
