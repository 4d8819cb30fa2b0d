import assert from 'node:assert/strict'
import { mkdir } from 'node:fs/promises'
import { join, resolve } from 'node:path'
import { after, before, describe, it } from 'node:test'
import { runSetupFlow } from './flows/setup-flow.mjs'
import { seriousViolations } from './support/accessibility.mjs'
import { launchBrowser } from './support/browser.mjs'
import { startStack } from './support/stack.mjs'
import { callApi, pageApiKey } from './support/workspace-api.mjs'

const SHOTS = resolve(import.meta.dirname, '../../test-results/api-reference')

describe('API reference: the server document browsed and its endpoints tried against the real server', () => {
  let stack
  let browser
  let page
  let key

  const shot = (name) => page.screenshot({ path: join(SHOTS, `${name}.png`), fullPage: true })
  const dialog = () => page.locator('#api-endpoint-tester')
  const openTester = async (method, path) => {
    await page.getByRole('button', { name: `Open tester for ${method} ${path}`, exact: true }).click()
    await dialog().getByRole('heading', { name: /Endpoint tester/ }).waitFor()
  }
  const send = () => dialog().getByRole('button', { name: 'Send request' }).click()
  const status = () => dialog().locator('[data-response-status]')

  before(async () => {
    await mkdir(SHOTS, { recursive: true })
    stack = await startStack()
    browser = await launchBrowser()
    page = await (await browser.newContext({ viewport: { width: 1280, height: 900 } })).newPage()
    await runSetupFlow(page, { appUrl: stack.appUrl, setupToken: await stack.server.readSetupToken(), localEndpoint: stack.model.endpoint })
    key = await pageApiKey(page)
    await callApi(stack.server.baseUrl, key, 'POST', '/api/studios', { name: 'Lantern Interactive', type: 'Indie' })
  })

  after(async () => {
    await browser?.close()
    await stack?.stop()
  })

  it('lists the endpoints by tag and opens on the one the address names', async () => {
    await page.goto(`${stack.appUrl}/docs/api#studios-get-api-studios-id`)
    await page.getByRole('heading', { name: 'API Reference' }).waitFor()
    const current = page.locator('nav a[aria-current="location"]')
    await current.waitFor()
    assert.match(await current.textContent(), /\/api\/studios\/\{id\}/)
    assert.ok(await page.getByRole('heading', { name: 'Studios', exact: true }).isVisible())
    await shot('reference')
    assert.deepEqual(await seriousViolations(page), [])
  })

  it('refuses to send without path values, then reads a studio and a 404', async () => {
    await openTester('GET', '/api/studios/{id}')
    await send()
    await dialog().getByText('All path parameters are required.').waitFor()
    await dialog().getByLabel('Parameter id').fill('studio-lantern-interactive')
    await send()
    await status().getByText('Status 200').waitFor()
    assert.match(await dialog().locator('[data-response-body]').textContent(), /"name": "Lantern Interactive"/)
    await dialog().getByLabel('Parameter id').fill('no such studio')
    await send()
    await status().getByText('Status 404').waitFor()
    assert.match(await dialog().locator('[data-response-body]').textContent(), /Studio not found/)
    assert.match(await dialog().getByRole('cell', { name: /\/api\/studios\/no%20such%20studio$/ }).textContent(), /no%20such%20studio/)
    await shot('tester-404')
    await dialog().getByRole('button', { name: 'Close', exact: true }).first().click()
  })

  it('sends query values and JSON bodies', async () => {
    await openTester('GET', '/api/search')
    assert.equal(await dialog().getByLabel('Parameter q').inputValue(), 'unreal')
    await dialog().getByLabel('Parameter q').fill('lantern')
    await send()
    await status().getByText('Status 200').waitFor()
    assert.match(await dialog().locator('[data-response-body]').textContent(), /Lantern Interactive/)
    await dialog().getByRole('button', { name: 'Close', exact: true }).first().click()

    await openTester('PUT', '/api/studios/{id}')
    await dialog().getByLabel('Parameter id').fill('studio-lantern-interactive')
    await send()
    await status().getByText('Status 200').waitFor()
    const studio = await callApi(stack.server.baseUrl, key, 'GET', '/api/studios/studio-lantern-interactive')
    assert.equal(studio.size, '200-999')
    assert.equal(studio.remoteWork, false)
    await shot('tester-put')
  })
})
