import assert from 'node:assert/strict'
import { readFile } from 'node:fs/promises'
import { after, before, describe, it } from 'node:test'
import { seriousViolations } from './support/accessibility.mjs'
import { openSettingsWorkspace } from './support/settings-page.mjs'
import { pageApiKey } from './support/workspace-api.mjs'

describe('Settings: profile, preferences, backup and the access key against the real server', () => {
  let w

  // A socket opened by the page with a ticket bought with the given key; resolves once open.
  const openPageSocket = (apiKey) =>
    w.page.evaluate(
      async ({ baseUrl, apiKey }) => {
        const answer = await fetch(`${baseUrl}/api/auth/ws-ticket`, { method: 'POST', headers: { authorization: `Bearer ${apiKey}` } })
        const { ticket } = await answer.json()
        const socket = new WebSocket(`${baseUrl.replace('http', 'ws')}/api/ws/automation?ticket=${ticket}`)
        window.__testSocketClosed = new Promise((resolve) => socket.addEventListener('close', () => resolve(true)))
        await new Promise((resolve, reject) => {
          socket.addEventListener('open', resolve)
          socket.addEventListener('error', reject)
        })
      },
      { baseUrl: w.stack.server.baseUrl, apiKey },
    )
  const pageSocketClosed = () =>
    w.page.evaluate(() => Promise.race([window.__testSocketClosed, new Promise((resolve) => setTimeout(() => resolve(false), 5000))]))

  before(async () => {
    w = await openSettingsWorkspace()
  })

  after(async () => {
    await w?.close()
  })

  it('profile: edits are stored, emptied fields removed, and the form shows them after a reload', async () => {
    const { page } = w
    const save = () => page.getByRole('button', { name: 'Save user profile settings' }).click()
    await w.openSection('profile')
    await page.locator('#settings-profile-location').fill('Montréal')
    await page.locator('#settings-profile-email').fill('ada@example.org')
    await w.expectToast('Profile saved', save)

    await page.locator('#settings-profile-currentRole').fill('Technical Designer')
    await page.locator('#settings-profile-location').fill('')
    await page.locator('#settings-profile-technical').fill('Unity, , Houdini,')
    await w.expectToast('Profile saved', save)
    const stored = await w.api('GET', '/api/user/profile')
    assert.equal(stored.currentRole, 'Technical Designer')
    assert.equal(stored.location, undefined)
    assert.deepEqual(stored.technicalSkills, ['Unity', 'Houdini'])

    await w.reload()
    assert.equal(await page.locator('#settings-profile-currentRole').inputValue(), 'Technical Designer')
    assert.equal(await page.locator('#settings-profile-technical').inputValue(), 'Unity, Houdini')
    assert.equal(await page.locator('#settings-profile-location').inputValue(), '')

    await page.locator('#settings-profile-name').fill('A')
    await w.expectToast('Name must be at least 2 characters', save)
    assert.equal((await w.api('GET', '/api/user/profile')).name, 'Ada Lovelace')
    await w.shot('profile')
    assert.deepEqual(await seriousViolations(page), [])
  })

  it('preferences: theme, language and notifications survive a reload', async () => {
    const { page } = w
    await w.openSection('preferences')
    await w.expectToast('Theme saved', () => page.getByRole('checkbox', { name: 'Toggle theme preference' }).click())
    assert.equal(await page.locator('html').getAttribute('data-theme'), 'business')
    await page.locator('#settings-preferences-language').selectOption('fr-FR')
    await page.getByRole('checkbox', { name: 'Job alert notifications' }).uncheck()
    await w.expectToast('Preferences saved', () => page.getByRole('button', { name: 'Save user preferences' }).click())

    await w.reload()
    assert.equal(await page.locator('#settings-preferences-language').inputValue(), 'fr-FR')
    assert.equal(await page.getByRole('checkbox', { name: 'Job alert notifications' }).isChecked(), false)
    assert.equal(await page.getByRole('checkbox', { name: 'Toggle theme preference' }).isChecked(), true)
    const settings = await w.api('GET', '/api/settings')
    assert.equal(settings.theme, 'business')
    assert.equal(settings.language, 'fr-FR')
    assert.equal(settings.notifications.jobAlerts, false)
    await w.shot('preferences-dark')
    assert.deepEqual(await seriousViolations(page), [])
  })

  it('backup: a corrupt or foreign file changes nothing; the exported file restores the workspace', async () => {
    const { page } = w
    await w.openSection('preferences')
    let download
    await w.expectToast('Workspace backup downloaded', async () => {
      ;[download] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: 'Download a workspace backup JSON file' }).click()])
    })
    assert.match(download.suggestedFilename(), /^kor-workspace-backup-\d{4}-\d{2}-\d{2}\.json$/)
    const exported = await readFile(await download.path(), 'utf8')
    assert.equal(typeof JSON.parse(exported).version, 'string')
    assert.doesNotMatch(exported, new RegExp(w.key))
    const profileBefore = await w.api('GET', '/api/user/profile')
    const studiosBefore = await w.api('GET', '/api/studios')

    await w.api('PUT', '/api/user/profile', { name: 'Someone Else' })
    await w.api('POST', '/api/studios', { name: 'Added After Export', type: 'Indie' })
    const file = page.locator('[data-backup-file]')
    const choose = (name, text) => () => file.setInputFiles({ name, mimeType: 'application/json', buffer: Buffer.from(text) })
    await w.expectToast('Selected file is not a valid workspace backup', choose('cut.json', exported.slice(0, exported.length / 2)))
    const foreign = { version: '1', exportedAt: '2026-01-01T00:00:00.000Z', tables: { not_a_table: [] } }
    const errors = page.locator('#toast-container .alert-error')
    const errorsBefore = await errors.count()
    await choose('foreign.json', JSON.stringify(foreign))()
    await errors.nth(errorsBefore).waitFor()
    assert.equal((await w.api('GET', '/api/user/profile')).name, 'Someone Else')

    await w.expectToast('Workspace backup imported', choose(download.suggestedFilename(), exported))
    const profileAfter = await w.api('GET', '/api/user/profile')
    assert.equal(profileAfter.name, profileBefore.name)
    assert.deepEqual(profileAfter.technicalSkills, profileBefore.technicalSkills)
    const ids = (studios) => studios.map((studio) => studio.id).sort()
    assert.deepEqual(ids(await w.api('GET', '/api/studios')), ids(studiosBefore))
  })

  it('access key: rotation replaces the key at once, closes open sockets, and this window keeps working', async () => {
    const { page } = w
    await w.openSection('profile')
    await page.getByText('An API key is configured for this workspace.').waitFor()
    await openPageSocket(w.key)
    await page.getByRole('button', { name: 'Rotate workspace API key' }).click()
    await w.expectToast('API key rotated — save the new key now', () => page.locator('#settings-key-confirm').getByRole('button', { name: 'Rotate key' }).click())
    const newKey = (await page.locator('[data-new-key]').textContent()).trim()
    assert.notEqual(newKey, w.key)
    assert.equal(await pageSocketClosed(), true)
    await assert.rejects(w.api('GET', '/api/settings'), /401/)
    w.key = newKey
    assert.equal(await pageApiKey(page), newKey)
    await w.shot('access-rotated')
    await w.reload()
    await page.getByText('An API key is configured for this workspace.').waitFor()
  })

  it('access key: revocation ends every session, open sockets included', async () => {
    const { page } = w
    await openPageSocket(w.key)
    await page.getByRole('button', { name: 'Revoke workspace API key' }).click()
    await w.expectToast('API key revoked', () => page.locator('#settings-key-confirm').getByRole('button', { name: 'Revoke key' }).click())
    assert.equal(await pageSocketClosed(), true)
    await assert.rejects(w.api('GET', '/api/settings'), /401/)
  })
})
