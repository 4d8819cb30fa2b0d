import { describe, expect, it } from 'vitest'
import { normalizeAutomationSettings } from '~/core/settings/automation-settings'
import { isEmailTransportReady, normalizeEmailTransport } from '~/core/settings/email-transport'

describe('automation settings', () => {
  it.each([
    [30, 90],
    [undefined, 90],
    [45, 45],
    ['60', 90],
  ])('a stored default timeout of %j reads as %i', (stored, shown) => {
    expect(normalizeAutomationSettings({ defaultTimeout: stored }).defaultTimeout).toBe(shown)
  })

  it('takes each field of the right type and defaults the rest', () => {
    const settings = normalizeAutomationSettings({ headless: false, defaultBrowser: 'safari', speech: { tts: { format: 'ogg', voice: '  ' } } })
    expect(settings).toMatchObject({ headless: false, defaultBrowser: 'chrome', maxConcurrentRuns: 1 })
    expect(settings.speech.tts).toMatchObject({ format: 'wav', voice: 'af_heart', provider: 'local' })
  })
})

describe('e-mail delivery readiness', () => {
  const base = { host: 'smtp.studio.test', fromEmail: 'jobs@studio.test', port: 587, connectionTimeoutSeconds: 15, username: 'jobs' }
  it.each([
    [base, false, false],
    [base, true, true],
    [{ ...base, username: ' ' }, true, false],
    [{ ...base, username: '' }, false, true],
    [{ ...base, port: 70000 }, true, false],
    [{ ...base, connectionTimeoutSeconds: 0 }, true, false],
    [{ ...base, host: '  ' }, true, false],
    [{ ...base, fromEmail: 'jobs@studio' }, true, false],
  ])('%j with a stored password %s is ready: %s', (stored, hasPassword, ready) => {
    expect(isEmailTransportReady(normalizeEmailTransport(stored), hasPassword)).toBe(ready)
  })

  it('reads an unknown security as STARTTLS and anything but login as AUTH PLAIN', () => {
    expect(normalizeEmailTransport({ security: 'ssl', authMethod: 'cram-md5' })).toMatchObject({ security: 'starttls', authMethod: 'plain', port: 587 })
  })
})
