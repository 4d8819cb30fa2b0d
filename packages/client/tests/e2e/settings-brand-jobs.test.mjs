import assert from 'node:assert/strict'
import { after, before, describe, it } from 'node:test'
import { seriousViolations } from './support/accessibility.mjs'
import { openSettingsWorkspace } from './support/settings-page.mjs'

const colour = (lightness, hue) => `oklch(${lightness}% 0.1 ${hue})`
const LANTERN_LIGHT_THEME = {
  ...Object.fromEntries(['base100', 'base200', 'base300', 'neutralContent'].map((key, index) => [key, colour(99 - index * 3, 80)])),
  ...Object.fromEntries(['baseContent', 'secondary', 'accent', 'neutral', 'info', 'success', 'error'].map((key) => [key, colour(35, 40)])),
  ...Object.fromEntries(['primaryContent', 'secondaryContent', 'accentContent', 'infoContent', 'successContent', 'errorContent'].map((key) => [key, colour(98, 40)])),
  primary: 'oklch(38% 0.16 35 / .9)',
  warning: colour(80, 90),
  warningContent: colour(20, 90),
  radiusSelector: '0.25rem',
  radiusField: '0.25rem',
  radiusBox: '0.75rem',
  sizeSelector: '0.25rem',
  sizeField: '0.25rem',
  border: '1px',
  depth: '0',
  noise: '0',
}

describe('Settings: brand and job intelligence against the real server', () => {
  let w

  before(async () => {
    w = await openSettingsWorkspace()
  })

  after(async () => {
    await w?.close()
  })

  it('brand: invalid tokens are refused, a saved brand dresses the shell at once and after a reload', async () => {
    const { page } = w
    const save = () => page.getByRole('button', { name: 'Save brand control plane settings' }).click()
    await w.openSection('brand')
    await page.getByRole('tab', { name: 'Theme tokens' }).click()
    await w.editJsonField('brand-light-theme', '{ "primary": "#ff0000" }')
    await w.expectToast('Light theme JSON is invalid.', save)

    await w.editJsonField('brand-light-theme', LANTERN_LIGHT_THEME)
    await page.getByRole('tab', { name: 'Identity' }).click()
    await page.locator('#settings-brand-name').fill('Lantern Forge')
    await page.locator('[data-brand-preview="light"]').getByText('Lantern Forge').waitFor()
    await page.getByRole('tab', { name: 'Identity' }).press('ArrowLeft')
    // The tab list moves focus after its re-render, not within the key event.
    await page.waitForFunction(() => document.activeElement?.textContent?.trim() === 'Content')
    await w.editJsonField('brand-content-overrides', { 'nav.jobs': 'Job Radar' })
    await w.expectToast('Brand settings saved', save)
    await page.locator('nav').getByText('Job Radar', { exact: true }).first().waitFor()

    await w.reload()
    assert.equal(await page.locator('#settings-brand-name').inputValue(), 'Lantern Forge')
    await page.locator('nav').getByText('Job Radar', { exact: true }).first().waitFor()
    const brand = (await w.api('GET', '/api/settings')).brandSettings
    assert.equal(brand.name, 'Lantern Forge')
    assert.deepEqual(brand.content.contentOverrides, { 'nav.jobs': 'Job Radar' })
    assert.equal(brand.lightTheme.primary, LANTERN_LIGHT_THEME.primary)
    await w.shot('brand')
  })

  it('job intelligence: collections are checked before sending, providers and taxonomy survive a reload', async () => {
    const { page } = w
    const saveProviders = () => page.getByRole('button', { name: 'Save job provider configuration' }).click()
    const saveTaxonomy = () => page.getByRole('button', { name: 'Save persisted taxonomy configuration' }).click()
    await w.openSection('jobIntelligence')
    await page.getByRole('checkbox', { name: 'Enable GrackleHQ job portal scraper' }).check()
    await page.locator('#settings-jobs-greenhouseMaxPages').fill('7')
    await w.editJsonField('provider-company-boards', [{ name: 'Lantern', token: 'lantern', type: 'lever', enabled: true, priority: 1001 }])
    await w.expectToast(/^Provider configuration JSON is invalid\. companyBoards — 0\.priority: /, saveProviders)

    await w.editJsonField('provider-company-boards', [{ name: 'Lantern', token: 'lantern', type: 'lever', enabled: true, priority: 10 }])
    await w.expectToast('Job provider configuration saved.', saveProviders)

    await w.editJsonField('taxonomy-studio-rules', '[{ "id": "x" }]')
    await w.expectToast('Taxonomy JSON is invalid.', saveTaxonomy)
    await w.editJsonField('taxonomy-studio-rules', [{ id: 'Indie:0:lantern', studioType: 'Indie', keyword: 'lantern', sortOrder: 0, enabled: true }])
    await w.expectToast('Job taxonomy saved.', saveTaxonomy)

    await w.reload()
    assert.equal(await page.locator('#settings-jobs-greenhouseMaxPages').inputValue(), '7')
    assert.equal(await page.getByRole('checkbox', { name: 'Enable GrackleHQ job portal scraper' }).isChecked(), true)
    const settings = await w.api('GET', '/api/settings')
    const providers = settings.automationSettings.jobProviders
    assert.equal(providers.greenhouseMaxPages, 7)
    assert.deepEqual(providers.companyBoards, [{ name: 'Lantern', token: 'lantern', type: 'lever', enabled: true, priority: 10 }])
    assert.equal(providers.gamingPortals.find((portal) => portal.id === 'grackle').enabled, true)
    assert.deepEqual(settings.jobTaxonomy.studioRules.map((rule) => rule.keyword), ['lantern'])
    await w.shot('job-intelligence', { fullPage: false })
    assert.deepEqual(await seriousViolations(page), [])
  })
})
