import { authenticatedSocketUrl } from '~/core/api/socket-url'
import { useApiClient } from '~/core/api/client-instance'
import { parseRunEvent, type RunEvent } from './run-record'

export type Unsubscribe = () => void

/**
 * Follows one run on the automation event stream: one socket per subscription, a subscribe
 * frame when it opens, the run's events to the callback (frames that are not valid run
 * events are dropped), and on unsubscribe an unsubscribe frame and the socket closed. There
 * is no reconnection: a closed socket just brings no more events.
 */
export function subscribeToRun(runId: string, onEvent: (event: RunEvent) => void): Unsubscribe {
  let socket: WebSocket | undefined
  let ended = false
  void authenticatedSocketUrl(useApiClient(), 'automation').then((address) => {
    if (ended || !address.ok) return
    socket = new WebSocket(address.url)
    socket.addEventListener('open', () => socket?.send(JSON.stringify({ type: 'subscribe', runId })))
    socket.addEventListener('message', (message) => {
      if (ended) return
      const event = parseRunEvent(message.data)
      if (event) onEvent(event)
    })
  })
  return () => {
    if (ended) return
    ended = true
    if (socket?.readyState === WebSocket.OPEN) socket.send(JSON.stringify({ type: 'unsubscribe', runId }))
    socket?.close()
  }
}
