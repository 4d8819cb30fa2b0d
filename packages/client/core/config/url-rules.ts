const HTTP_SCHEME = /^https?:\/\//i
const SOCKET_SCHEME = /^wss?:\/\//i
const API_SUFFIX = '/api'

function dropOneTrailingSlash(text: string): string {
  return text.endsWith('/') ? text.slice(0, -1) : text
}

function withLeadingSlash(path: string): string {
  return path.startsWith('/') ? path : `/${path}`
}

/** Absolute form of a configured base; relative bases resolve against the page. */
export function resolveBaseUrl(base: string, pageUrl: string): string {
  const absolute = HTTP_SCHEME.test(base) ? base : new URL(base, pageUrl).toString()
  return dropOneTrailingSlash(absolute)
}

/** A path ending in "/api" loses that suffix, so route paths (which start with /api) never double it. */
function stripApiSuffix(path: string): string {
  if (path === API_SUFFIX) return '/'
  if (path.endsWith(API_SUFFIX)) return path.slice(0, -API_SUFFIX.length) || '/'
  return path
}

/**
 * The origin (plus any path prefix) on which route paths are appended. A base with
 * or without a trailing "/api" or "/api/" reaches the same URLs.
 */
export function resolveApiOrigin(apiBase: string, pageUrl: string): string {
  const first = new URL(resolveBaseUrl(apiBase, pageUrl))
  first.pathname = stripApiSuffix(dropOneTrailingSlash(first.pathname))
  const second = new URL(dropOneTrailingSlash(first.toString()))
  const trimmed = second.pathname.length > 1 ? second.pathname.replace(/\/+$/, '') : second.pathname
  second.pathname = stripApiSuffix(trimmed)
  const text = second.toString()
  return second.pathname === '/' && text.endsWith('/') ? text.slice(0, -1) : text
}

/** Absolute URL of an API path for raw requests. */
export function joinApiUrl(base: string, pageUrl: string, path: string): string {
  const root = resolveBaseUrl(base, pageUrl)
  let suffix = withLeadingSlash(path)
  const rootPath = dropOneTrailingSlash(new URL(root).pathname)
  if ((rootPath === API_SUFFIX || rootPath.endsWith(API_SUFFIX)) && suffix.startsWith(`${API_SUFFIX}/`)) {
    suffix = suffix.slice(API_SUFFIX.length)
  }
  return root + suffix
}

/** A URL under /api becomes a path on the page's own origin; anything else is returned unchanged. */
export function toSameOriginApiPath(url: string, pageUrl: string): string {
  let parsed: URL
  try {
    parsed = new URL(url, pageUrl)
  } catch {
    return url
  }
  if (parsed.pathname === API_SUFFIX || parsed.pathname.startsWith(`${API_SUFFIX}/`)) {
    return parsed.pathname + parsed.search
  }
  return url
}

/** ws:// or wss:// URL of a socket path; an http base follows the page's own security. */
export function buildWebSocketUrl(base: string, pageUrl: string, path: string): string {
  let root = dropOneTrailingSlash(resolveBaseUrl(base, pageUrl))
  if (!SOCKET_SCHEME.test(root)) {
    const secure = new URL(pageUrl).protocol === 'https:'
    root = root.replace(/^https?:/i, secure ? 'wss:' : 'ws:')
  }
  return root + withLeadingSlash(path)
}
