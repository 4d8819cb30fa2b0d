import { describe, expect, it } from 'vitest'
import { applyContentOverrides, deepMerge } from '~/core/i18n/catalog-tree'
import { matchLocale, resolveSupportedLocales } from '~/core/i18n/locales'
import { chooseStartLocale } from '~/core/i18n/localization'
import { pluralIndex } from '~/core/i18n/plural'

const ALL = resolveSupportedLocales(['en-US', 'es-ES', 'fr-FR', 'ja-JP'])
const CONFIG = { defaultLocale: 'en-US', fallbackLocale: 'en-US', localeCookieKey: 'kor-locale', supportedLocales: ['en-US', 'es-ES', 'fr-FR', 'ja-JP'] }

describe('locale matching', () => {
  it.each<[(string | undefined)[], string | undefined]>([
    [['ja_jp'], 'ja-JP'],
    [['es-MX'], 'es-ES'],
    [['de-DE', 'fr-CA'], 'fr-FR'],
    [['', ' ', 'FR'], 'fr-FR'],
    [['de-DE'], undefined],
  ])('%j gives %s', (candidates, locale) => {
    expect(matchLocale(candidates, ALL)).toBe(locale)
  })

  it('keeps catalog order and falls back to en-US alone', () => {
    expect(resolveSupportedLocales(['JA-jp', 'es_es'])).toEqual(['es-ES', 'ja-JP'])
    expect(resolveSupportedLocales(['de-DE'])).toEqual(['en-US'])
  })

  it.each<[string | undefined, string, string]>([
    [undefined, 'fr-FR', 'en-US'],
    ['ja_jp', 'en-US', 'ja-JP'],
    ['de-DE', 'fr-CA', 'fr-FR'],
    ['xx', 'yy', 'en-US'],
  ])('cookie %j with browser %s starts in %s', (stored, browser, locale) => {
    expect(chooseStartLocale(CONFIG, stored, browser).locale).toBe(locale)
  })
})

describe('catalog trees', () => {
  it('deep-merges translations over the English catalog', () => {
    const merged = deepMerge({ a: { b: 'B', c: 'C' }, d: 'D' }, { a: { b: 'b' }, e: 'e' })
    expect(merged).toEqual({ a: { b: 'b', c: 'C' }, d: 'D', e: 'e' })
  })

  // English plain text, the translation with a placeholder: merged node by node, the English
  // static text would win over the translation's parts.
  it.each([
    ['as written', { type: 0, body: { type: 2, static: 'Welcome' } }, { type: 0, body: { type: 2, items: [{ type: 3, value: 'Hola ' }, { type: 4, key: 'name' }] } }],
    ['as the build minifies them', { t: 0, b: { t: 2, i: [{ t: 3 }], s: 'Welcome' } }, { t: 0, b: { t: 2, i: [{ t: 3, v: 'Hola ' }, { t: 4, k: 'name' }] } }],
  ])('treats compiled messages %s as leaves', (_form, english, translated) => {
    const merged = deepMerge({ nav: { welcome: english } }, { nav: { welcome: translated } })
    expect(merged).toEqual({ nav: { welcome: translated } })
  })

  it('applies overrides on a fresh copy and ignores empty keys', () => {
    const catalog = { nav: { jobs: 'Jobs' }, meta: 'M' }
    const result = applyContentOverrides(catalog, { 'nav.jobs': 'Gigs', ' new . key ': 'Added', ' . . ': 'ignored', 'meta.title': 'T' })
    expect(result).toEqual({ nav: { jobs: 'Gigs' }, new: { key: 'Added' }, meta: { title: 'T' } })
    expect(catalog.nav.jobs).toBe('Jobs')
  })
})

describe('plural rule', () => {
  it.each([
    [0, 2, 1],
    [1, 2, 0],
    [5, 2, 1],
    [-1, 2, 1],
    [0, 3, 0],
    [1, 3, 1],
    [7, 3, 2],
    [-4, 3, 2],
  ])('count %d with %d variants uses variant %d', (count, variants, index) => {
    expect(pluralIndex(count, variants)).toBe(index)
  })
})
