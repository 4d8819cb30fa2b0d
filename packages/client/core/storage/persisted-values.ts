/**
 * The three values the client keeps across reloads (API key, theme, locale) live in
 * cookies where the page can keep them. A page served from the desktop window's
 * custom scheme cannot store cookies at all, so there the web view's own storage
 * holds them instead.
 */
export interface PersistOptions {
  sameSite: 'Strict' | 'Lax'
  /** Omitted: a session cookie. */
  maxAgeSeconds?: number
}

export interface PersistedValues {
  readonly backend: 'cookie' | 'storage' | 'memory'
  read(name: string): string | undefined
  write(name: string, value: string, options: PersistOptions): void
  remove(name: string): void
}

function readCookie(doc: Document, name: string): string | undefined {
  for (const part of doc.cookie.split(';')) {
    const separator = part.indexOf('=')
    if (separator < 0) continue
    if (part.slice(0, separator).trim() !== name) continue
    try {
      // An emptied cookie some engines keep around reads as no value.
      return decodeURIComponent(part.slice(separator + 1).trim()) || undefined
    } catch {
      return undefined
    }
  }
  return undefined
}

function cookieAttributes(doc: Document, options: PersistOptions): string {
  const parts = ['path=/', `SameSite=${options.sameSite}`]
  if (options.maxAgeSeconds !== undefined) parts.push(`max-age=${options.maxAgeSeconds}`)
  // Marked Secure only where the page itself is secure: some web views drop Secure
  // cookies written by a plain-http loopback page.
  if (doc.location?.protocol === 'https:') parts.push('Secure')
  return parts.join('; ')
}

export function createCookieValues(doc: Document): PersistedValues {
  return {
    backend: 'cookie',
    read: (name) => readCookie(doc, name),
    write(name, value, options) {
      doc.cookie = `${name}=${encodeURIComponent(value)}; ${cookieAttributes(doc, options)}`
    },
    remove(name) {
      doc.cookie = `${name}=; path=/; max-age=0; expires=Thu, 01 Jan 1970 00:00:00 GMT`
    },
  }
}

export function createStorageValues(storage: Storage): PersistedValues {
  return {
    backend: 'storage',
    read: (name) => storage.getItem(name) ?? undefined,
    write: (name, value) => storage.setItem(name, value),
    remove: (name) => storage.removeItem(name),
  }
}

export function createMemoryValues(): PersistedValues {
  const values = new Map<string, string>()
  return {
    backend: 'memory',
    read: (name) => values.get(name),
    write: (name, value) => void values.set(name, value),
    remove: (name) => void values.delete(name),
  }
}

const PROBE = 'kor-cookie-probe'

function cookiesWork(doc: Document): boolean {
  try {
    doc.cookie = `${PROBE}=1; path=/; SameSite=Lax`
    const kept = readCookie(doc, PROBE) === '1'
    doc.cookie = `${PROBE}=; path=/; max-age=0`
    return kept
  } catch {
    return false
  }
}

function usableStorage(win: Window): Storage | undefined {
  try {
    const storage = win.localStorage
    storage.setItem(PROBE, '1')
    storage.removeItem(PROBE)
    return storage
  } catch {
    return undefined
  }
}

export function detectPersistedValues(win: Window = window): PersistedValues {
  if (cookiesWork(win.document)) return createCookieValues(win.document)
  const storage = usableStorage(win)
  return storage ? createStorageValues(storage) : createMemoryValues()
}

let shared: PersistedValues | undefined

/** The page's persisted values, with the backend chosen on first use. */
export function persistedValues(): PersistedValues {
  shared ??= detectPersistedValues()
  return shared
}

/** Lets tests start from a known backend. */
export function usePersistedValuesForTesting(values: PersistedValues | undefined): void {
  shared = values
}
