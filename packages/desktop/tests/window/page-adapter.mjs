// The small part of the Playwright page API that the client's end-to-end flows are
// written against, on top of the window driver, so the same flows run in the desktop
// window. Playwright's page.url() is synchronous: the adapter answers it with the URL
// it saw last (after goto or waitForURL).

import { waitUntil } from '../window-driver.mjs'

export function pageFromWindow(window, { timeoutMs = 30000 } = {}) {
  let currentUrl = ''
  const element = (selector) => window.waitFor(selector, { timeoutMs })

  const locator = (selector) => ({
    async fill(text) {
      const target = await element(selector)
      await window.clear(target)
      if (text) await window.type(target, text)
    },
    async click() {
      await window.click(await element(selector))
    },
    async waitFor() {
      await element(selector)
    },
    first() {
      return locator(selector)
    },
    async textContent() {
      return window.text(await element(selector))
    },
    async inputValue() {
      await element(selector)
      return window.eval('return document.querySelector(arguments[0]).value', selector)
    },
  })

  return {
    async goto(url) {
      await window.navigate(url)
      currentUrl = await window.url()
    },
    url: () => currentUrl,
    async waitForURL(matches) {
      await waitUntil(
        async () => {
          currentUrl = await window.url()
          return typeof matches === 'function' ? matches(currentUrl) : currentUrl === matches
        },
        { timeoutMs, what: `the window URL (now ${currentUrl})` },
      )
    },
    locator,
  }
}
