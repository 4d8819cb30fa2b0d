#!/usr/bin/env node
// First-screen figures of the web client: the JavaScript and CSS a first run
// downloads to show /setup (Brotli bytes, as the desktop host embeds them) and
// the time from navigation until the setup form takes input, in headless
// Chromium against the real server. Goals: JavaScript ≤ 60 kB and CSS ≤ 15 kB
// (Brotli); no catalog of another locale is fetched.
//
// Usage: node bench/client-first-screen.mjs [runs]   (after `make build`)
import { readFile, mkdir, writeFile } from 'node:fs/promises'
import { join, resolve } from 'node:path'
import { brotliCompressSync, constants } from 'node:zlib'
import { launchBrowser } from '../packages/client/tests/e2e/support/browser.mjs'
import { CLIENT_DIST } from '../packages/client/tests/e2e/support/static-client.mjs'
import { startStack } from '../packages/client/tests/e2e/support/stack.mjs'

const runs = Number(process.argv[2] ?? 15)
const JS_GOAL = 60_000
const CSS_GOAL = 15_000

function brotliSize(buffer) {
  return brotliCompressSync(buffer, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b)
  const middle = Math.floor(sorted.length / 2)
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2
}

const stack = await startStack()
const browser = await launchBrowser()
try {
  const loaded = new Set()
  const timings = []
  for (let run = 0; run < runs; run += 1) {
    const context = await browser.newContext()
    const page = await context.newPage()
    // What arrives once the form takes input (the query cache, say) is not the first screen's.
    let ready = false
    page.on('response', (response) => {
      const path = new URL(response.url()).pathname
      if (!ready && /\.(js|css)$/.test(path)) loaded.add(path)
    })
    await page.goto(`${stack.appUrl}/`)
    await page.locator('#setup-name').waitFor()
    ready = true
    timings.push(await page.evaluate(() => performance.now()))
    await context.close()
  }

  const files = []
  for (const path of [...loaded].sort()) {
    const bytes = await readFile(join(CLIENT_DIST, path))
    files.push({ path, raw: bytes.length, brotli: brotliSize(bytes) })
  }
  const entryHtml = await readFile(join(CLIENT_DIST, 'index.html'), 'utf8')
  const entryScripts = [...entryHtml.matchAll(/<script type="module"[^>]* src="([^"]+)"/g)].map((match) => match[1])
  const entryJsBrotli = files.filter((file) => entryScripts.includes(file.path)).reduce((total, file) => total + file.brotli, 0)
  const sum = (kind, field) => files.filter((file) => file.path.endsWith(kind)).reduce((total, file) => total + file[field], 0)
  const result = {
    runs,
    firstScreen: {
      files,
      jsBrotli: sum('.js', 'brotli'),
      cssBrotli: sum('.css', 'brotli'),
      jsRaw: sum('.js', 'raw'),
      cssRaw: sum('.css', 'raw'),
      entryJsBrotli,
    },
    setupInteractiveMs: {
      median: Math.round(median(timings)),
      min: Math.round(Math.min(...timings)),
      max: Math.round(Math.max(...timings)),
    },
  }
  console.table(files)
  const goal = (figure, limit) => `${figure} B (goal ≤ ${limit} B: ${figure <= limit ? 'met' : 'not met'})`
  // Message chunks are named `<locale>.<group>-<hash>.js`, a locale's catalog module (the map of
  // its groups) `<locale>-<hash>.js`; the first run is in en-US.
  const otherLocales = [...loaded].filter((path) => /\/(es-ES|fr-FR|ja-JP)[.-]/.test(path))
  result.firstScreen.otherLocaleFiles = otherLocales
  console.log(`entry script, Brotli: ${goal(entryJsBrotli, JS_GOAL)}`)
  console.log(`first screen, Brotli: JS ${goal(result.firstScreen.jsBrotli, JS_GOAL)}, CSS ${goal(result.firstScreen.cssBrotli, CSS_GOAL)}`)
  console.log(`other locales' files fetched: ${otherLocales.length ? otherLocales.join(', ') : 'none'}`)
  console.log(`navigation → setup form ready: median ${result.setupInteractiveMs.median} ms (min ${result.setupInteractiveMs.min}, max ${result.setupInteractiveMs.max}) over ${runs} runs`)
  const out = resolve(import.meta.dirname, 'results')
  await mkdir(out, { recursive: true })
  await writeFile(join(out, 'client-first-screen.json'), `${JSON.stringify(result, null, 2)}\n`)
} finally {
  await browser.close()
  await stack.stop()
}
