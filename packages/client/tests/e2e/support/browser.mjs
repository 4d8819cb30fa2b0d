import { chromium } from 'playwright-core'

export const CHROMIUM_PATH = process.env.KOR_CHROMIUM_PATH ?? '/usr/bin/chromium'

/** Debian's Chromium, headless; nothing is ever downloaded. */
export function launchBrowser() {
  return chromium.launch({
    executablePath: CHROMIUM_PATH,
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--no-first-run'],
  })
}
