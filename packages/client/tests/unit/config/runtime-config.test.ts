import { describe, expect, it } from 'vitest'
import { normalizeRuntimeConfig, readRuntimeConfig, socketBase } from '~/core/config/runtime-config'

describe('runtime configuration', () => {
  it('reads the record carried by the entry page', () => {
    document.body.innerHTML = `<script id="kor-runtime-config" type="application/json">{"apiBase":"http://127.0.0.1:4000","wsBase":"","i18n":{"supportedLocales":["de-DE"]}}</script>`
    const config = readRuntimeConfig(document)
    expect(config.apiBase).toBe('http://127.0.0.1:4000')
    expect(socketBase(config)).toBe('http://127.0.0.1:4000')
    expect(config.i18n.supportedLocales).toEqual(['de-DE'])
    expect(config.i18n.localeCookieKey).toBe('kor-locale')
  })

  it.each([[undefined], [''], ['   '], [42]])('an apiBase of %j reads as "/"', (apiBase) => {
    expect(normalizeRuntimeConfig({ apiBase }).apiBase).toBe('/')
  })

  it('falls back to defaults for a broken record', () => {
    document.body.innerHTML = `<script id="kor-runtime-config" type="application/json">{broken</script>`
    const config = readRuntimeConfig(document)
    expect(config.apiBase).toBe('/')
    expect(socketBase(config)).toBe('/')
    expect(config.i18n.defaultLocale).toBe('en-US')
  })

  it.each([
    [' tok-123 ', 'tok-123'],
    ['   ', undefined],
    [42, undefined],
    [undefined, undefined],
  ])('a desktop setup token of %j reads as %j', (desktopSetupToken, expected) => {
    expect(normalizeRuntimeConfig({ desktopSetupToken }).desktopSetupToken).toBe(expected)
  })
})
