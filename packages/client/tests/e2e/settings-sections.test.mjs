import assert from 'node:assert/strict'
import { after, before, describe, it } from 'node:test'
import { seriousViolations } from './support/accessibility.mjs'
import { openSettingsWorkspace } from './support/settings-page.mjs'

describe('Settings: automation and e-mail delivery against the real server', () => {
  let w

  before(async () => {
    w = await openSettingsWorkspace()
  })

  after(async () => {
    await w?.close()
  })

  it('automation: browser defaults are stored and shown after a reload', async () => {
    const { page } = w
    await w.openSection('automation')
    await page.getByRole('checkbox', { name: /Headless Mode/ }).uncheck()
    await page.locator('#settings-automation-defaultTimeout').fill('45')
    await page.locator('#settings-automation-maxConcurrentRuns').fill('3')
    await page.locator('#settings-automation-browser').selectOption('chromium')
    await w.expectToast('Automation settings saved', () => page.getByRole('button', { name: 'Save automation settings' }).click())
    await w.reload()
    assert.equal(await page.locator('#settings-automation-defaultTimeout').inputValue(), '45')
    assert.equal(await page.locator('#settings-automation-maxConcurrentRuns').inputValue(), '3')
    assert.equal(await page.locator('#settings-automation-browser').inputValue(), 'chromium')
    assert.equal(await page.getByRole('checkbox', { name: /Headless Mode/ }).isChecked(), false)
    const stored = (await w.api('GET', '/api/settings')).automationSettings
    assert.equal(stored.defaultTimeout, 45)
    assert.equal(stored.headless, false)
  })

  it('e-mail delivery: transport and password are stored, the password never comes back', async () => {
    const { page } = w
    const saveTransport = () => page.getByRole('button', { name: 'Save Delivery Settings' }).click()
    await w.openSection('emailDelivery')
    const readiness = page.locator('[data-email-readiness]')
    await page.locator('#settings-email-from').fill('not-an-address')
    await w.expectToast('Enter a valid sender email for email delivery', saveTransport)
    await page.locator('#settings-email-host').fill(' smtp.studio.test ')
    await page.locator('#settings-email-from').fill('jobs@studio.test')
    await page.locator('#settings-email-username').fill('jobs@studio.test')
    await page.locator('#settings-email-security').selectOption('tls')
    await w.expectToast('Email delivery settings saved', saveTransport)
    await readiness.getByText('Needs setup', { exact: true }).waitFor()
    await page.locator('#settings-email-password').fill('s3cret-smtp-pass')
    await w.expectToast('Email delivery password saved', () => page.getByRole('button', { name: 'Save Password' }).click())
    await readiness.getByText('Ready', { exact: true }).waitFor()
    assert.equal(await page.locator('#settings-email-password').inputValue(), '')

    await w.reload()
    assert.equal(await page.locator('#settings-email-host').inputValue(), 'smtp.studio.test')
    assert.equal(await page.locator('#settings-email-security').inputValue(), 'tls')
    await readiness.getByText('Ready', { exact: true }).waitFor()
    const settings = await w.api('GET', '/api/settings')
    assert.equal(settings.hasEmailTransportPassword, true)
    assert.doesNotMatch(JSON.stringify(settings), /s3cret-smtp-pass/)
    await w.shot('email-delivery')
    assert.deepEqual(await seriousViolations(page), [])

    await w.expectToast('Email delivery password cleared', () => page.getByRole('button', { name: 'Clear Password' }).click())
    await readiness.getByText('Needs setup', { exact: true }).waitFor()
    assert.equal((await w.api('GET', '/api/settings')).hasEmailTransportPassword, false)
  })
})
