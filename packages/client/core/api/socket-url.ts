import { runtimeConfig, socketBase } from '~/core/config/runtime-config'
import { SOCKET_PATHS, type SocketName } from '~/core/config/api-routes'
import { buildWebSocketUrl } from '~/core/config/url-rules'
import { asText, isRecord } from '~/core/records/normalizers'
import type { ApiClient } from './api-client'
import { ApiError } from './api-result'

export type SocketUrlResult = { ok: true; url: string } | { ok: false; error: ApiError }

/**
 * The URL to open a server socket with. A browser cannot put a header on a socket,
 * so a short-lived single-use ticket, fetched over authenticated HTTP, goes into
 * the query instead.
 */
export async function authenticatedSocketUrl(
  api: ApiClient,
  socket: SocketName,
  pageUrl: string = window.location.href,
): Promise<SocketUrlResult> {
  const url = buildWebSocketUrl(socketBase(runtimeConfig()), pageUrl, SOCKET_PATHS[socket])
  const answer = await api.auth['ws-ticket'].post<unknown>()
  if (answer.error) return { ok: false, error: answer.error }
  const ticket = isRecord(answer.data) ? asText(answer.data.ticket) : undefined
  if (!ticket) return { ok: false, error: new ApiError(answer.status, { message: 'The server gave no socket ticket' }) }
  return { ok: true, url: `${url}?ticket=${encodeURIComponent(ticket)}` }
}
