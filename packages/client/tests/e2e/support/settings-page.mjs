import { mkdir } from 'node:fs/promises'
import { join, resolve } from 'node:path'
import { runSetupFlow } from '../flows/setup-flow.mjs'
import { launchBrowser } from './browser.mjs'
import { startStack } from './stack.mjs'
import { waitFor } from './wait-for.mjs'
import { callApi, pageApiKey } from './workspace-api.mjs'

const SHOTS = resolve(import.meta.dirname, '../../../test-results/settings')

/**
 * A set-up workspace on the real server with the settings view one navigation away, and
 * the helpers the settings flows share. `key` follows the page's key (rotation replaces it).
 */
export async function openSettingsWorkspace() {
  await mkdir(SHOTS, { recursive: true })
  const stack = await startStack()
  const browser = await launchBrowser()
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 }, acceptDownloads: true })
  const page = await context.newPage()
  await runSetupFlow(page, { appUrl: stack.appUrl, setupToken: await stack.server.readSetupToken(), localEndpoint: stack.model.endpoint })
  const workspace = {
    stack,
    page,
    key: await pageApiKey(page),
    api: (method, path, body) => callApi(stack.server.baseUrl, workspace.key, method, path, body),
    shot: (name, { fullPage = true } = {}) => page.screenshot({ path: join(SHOTS, `${name}.png`), fullPage }),
    async openSection(section) {
      await page.goto(`${stack.appUrl}/settings?section=${section}`)
      await page.getByRole('heading', { name: 'Settings', exact: true }).waitFor()
    },
    async reload() {
      await page.reload()
      await page.getByRole('heading', { name: 'Settings', exact: true }).waitFor()
    },
    /** Runs the action and waits for one more toast with the text than there was before it. */
    async expectToast(text, action) {
      const toasts = page.locator('#toast-container').getByText(text, { exact: typeof text === 'string' })
      const before = await toasts.count()
      await action()
      await waitFor(async () => (await toasts.count()) > before, { what: `the toast "${text}"` })
    },
    /** What another window of the client editing the same JSON field sends to this one. */
    // Edits arrive over the channel a moment later: wait until an editor shows them, so that a
    // save right after sends the new text.
    async editJsonField(collabKey, value) {
      const text = typeof value === 'string' ? value : JSON.stringify(value, null, 2)
      await page.evaluate(
        ({ name, text }) => {
          const channel = new BroadcastChannel(name)
          channel.postMessage(text)
          channel.close()
        },
        { name: `kor-json-editor-collab:${collabKey}`, text },
      )
      await page.waitForFunction((text) => {
        const squeeze = (value) => value.replace(/\s+/g, '')
        return [...document.querySelectorAll('.cm-content')].some((content) => squeeze(content.textContent ?? '') === squeeze(text))
      }, text)
    },
    async close() {
      await browser.close()
      await stack.stop()
    },
  }
  return workspace
}
