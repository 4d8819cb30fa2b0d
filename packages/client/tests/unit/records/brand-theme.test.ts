import { beforeEach, describe, expect, it, vi } from 'vitest'
import { brandStyleVariables, DEFAULT_BRAND, resolveBrand } from '~/core/records/brand'
import { normalizeTheme, THEME_COOKIE, useTheme } from '~/core/records/theme'
import { clearSharedState } from '~/core/state/shared-state'
import { createMemoryValues, usePersistedValuesForTesting, type PersistedValues } from '~/core/storage/persisted-values'

describe('resolveBrand', () => {
  it('merges given members over the defaults', () => {
    const brand = resolveBrand({ name: 'Acme', lightTheme: { primary: 'red' }, content: { contentOverrides: { 'nav.jobs': 'Gigs' } } })
    expect(brand.name).toBe('Acme')
    expect(brand.assistantName).toBe('Kor')
    expect(brand.lightTheme.primary).toBe('red')
    expect(brand.lightTheme.base100).toBe(DEFAULT_BRAND.lightTheme.base100)
    expect(brand.darkTheme).toEqual(DEFAULT_BRAND.darkTheme)
    expect(brand.content.tagline).toBe(DEFAULT_BRAND.content.tagline)
    expect(brand.content.contentOverrides).toEqual({ 'nav.jobs': 'Gigs' })
  })

  it('changes nothing when resolved twice', () => {
    const once = resolveBrand({ name: 'Acme', typography: { monoFontFamily: 'mono' } })
    expect(resolveBrand(once)).toEqual(once)
    expect(resolveBrand(undefined)).toEqual(DEFAULT_BRAND)
  })

  it('writes the dark token set for the dark theme', () => {
    const variables = brandStyleVariables(DEFAULT_BRAND, true)
    expect(variables['--color-primary']).toBe('oklch(72% 0.16 260)')
    expect(variables['--noise']).toBe('1')
    expect(variables['--brand-font-mono']).toContain('JetBrains Mono')
  })
})

describe('theme controller', () => {
  let values: PersistedValues
  beforeEach(() => {
    clearSharedState()
    values = createMemoryValues()
    usePersistedValuesForTesting(values)
  })

  it.each([
    ['kor-dark', 'business'],
    [' business ', 'business'],
    ['kor-light', 'corporate'],
    ['neon', 'corporate'],
    ['', 'corporate'],
  ])('normalises %j to %s', (name, theme) => {
    expect(normalizeTheme(name)).toBe(theme)
  })

  it('rewrites an older stored name once', () => {
    values.write(THEME_COOKIE, 'kor-dark', { sameSite: 'Lax' })
    const { theme, initTheme } = useTheme()
    expect(theme.value).toBe('business')
    initTheme()
    expect(values.read(THEME_COOKIE)).toBe('business')
  })

  it('follows a dark system preference without saving it', () => {
    vi.spyOn(window, 'matchMedia').mockReturnValue({ matches: true } as MediaQueryList)
    const { theme, initTheme } = useTheme()
    initTheme()
    expect(theme.value).toBe('business')
    expect(values.read(THEME_COOKIE)).toBeUndefined()
  })

  it('toggles and saves', () => {
    const { theme, toggleTheme } = useTheme()
    toggleTheme()
    expect(theme.value).toBe('business')
    expect(values.read(THEME_COOKIE)).toBe('business')
  })
})
