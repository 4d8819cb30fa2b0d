import { describe, expect, it } from 'vitest'
import { createCookieValues, detectPersistedValues } from '~/core/storage/persisted-values'

describe('persisted values', () => {
  it('uses cookies where the page keeps them', () => {
    const values = detectPersistedValues(window)
    expect(values.backend).toBe('cookie')
    values.write('kor-locale', 'fr-FR', { sameSite: 'Lax' })
    expect(values.read('kor-locale')).toBe('fr-FR')
    values.remove('kor-locale')
    expect(values.read('kor-locale')).toBeUndefined()
  })

  it('falls back to storage where cookies are not kept', () => {
    const storage = new Map<string, string>()
    const fakeWindow = {
      document: { cookie: '', location: { protocol: 'korvane:' } },
      localStorage: {
        getItem: (key: string) => storage.get(key) ?? null,
        setItem: (key: string, value: string) => void storage.set(key, value),
        removeItem: (key: string) => void storage.delete(key),
      },
    }
    // A document whose cookie property ignores writes, as on a custom scheme.
    Object.defineProperty(fakeWindow.document, 'cookie', { get: () => '', set: () => undefined })
    const values = detectPersistedValues(fakeWindow as unknown as Window)
    expect(values.backend).toBe('storage')
    values.write('kor_api_key', 'korvane_x', { sameSite: 'Strict' })
    expect(storage.get('kor_api_key')).toBe('korvane_x')
  })

  it('marks cookies Secure only on a secure page', () => {
    const written: string[] = []
    const fakeDocument = {
      location: { protocol: 'https:' },
      get cookie() {
        return ''
      },
      set cookie(value: string) {
        written.push(value)
      },
    }
    createCookieValues(fakeDocument as unknown as Document).write('kor-theme', 'business', { sameSite: 'Lax', maxAgeSeconds: 10 })
    expect(written[0]).toBe('kor-theme=business; path=/; SameSite=Lax; max-age=10; Secure')
  })
})
