// The first-run setup exactly as a user does it, inside the packaged desktop window:
// the host starts the real server with a one-time token it hands only to its window, the
// user goes through the wizard without typing any token, with a local model server on
// loopback, and lands in the workspace. After a restart of the window the stored key still
// opens the workspace in the language chosen before, and the window is no longer offered a token.

import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { existsSync, readFileSync } from 'node:fs'
import { join } from 'node:path'
import { test } from 'node:test'

import { runSetupFlow } from '../../../client/tests/e2e/flows/setup-flow.mjs'
import { startFakeOpenAi } from '../../../client/tests/e2e/support/fake-openai.mjs'
import { WindowDriver, isListening, waitUntil } from '../window-driver.mjs'
import { defer, paths, privateHome, saveArtifact, waitForClient } from './fixture.mjs'
import { pageFromWindow } from './page-adapter.mjs'

const APP_URL = 'korvane://localhost'
// The shell (with its quick-action menu) renders only once the gate let a route through.
const SHELL_SHOWN = "return document.querySelector('#quick-action-menu') !== null"

// The sidebar's link to the jobs board, by its text in the language shown.
const jobsLinkReads = (text) =>
  `return document.documentElement.lang === ${JSON.stringify(text.lang)} && document.querySelector('.drawer-side nav a[href="/jobs"]')?.textContent.trim() === ${JSON.stringify(text.label)}`
const SPANISH = { lang: 'es-ES', label: 'Empleos' }

test('first-run setup in the window, then a restart keeps the workspace open in its language', async (t) => {
  assert.equal(await isListening(3000), false, 'port 3000 must be free for this test')
  const home = privateHome(t)
  const pkg = join(home.dirs.home, 'korvane')
  execFileSync(join(paths.root, 'scripts', 'package'), ['--folder-only', paths.build, pkg], { stdio: 'ignore' })
  const model = await startFakeOpenAi()
  defer(t, () => model.stop())

  const first = await WindowDriver.launch({ host: join(pkg, 'korvane'), env: home.env })
  defer(t, () => first.kill())
  await waitForClient(first)
  const token = await first.eval(
    "return JSON.parse(document.getElementById('kor-runtime-config').textContent).desktopSetupToken",
  )
  assert.match(token, /^[0-9a-f]{64}$/)
  assert.equal(existsSync(join(home.env.KOR_DATA_DIR, 'setup-token')), false, 'no token file to look for')
  const { landedOn } = await runSetupFlow(pageFromWindow(first), {
    appUrl: APP_URL,
    localEndpoint: model.endpoint,
  })
  assert.equal(landedOn, '/resume')
  await waitUntil(() => first.eval(SHELL_SHOWN), { what: 'the workspace shell' })
  saveArtifact('setup-flow-landed.png', await first.screenshot())
  // The language is chosen in the top bar, as a user does, while the setup toasts still show.
  await first.click(await first.find('button[aria-label="Account menu"]'))
  await first.click(await first.waitFor('#account-menu button[lang="es-ES"]'))
  await waitUntil(() => first.eval(jobsLinkReads(SPANISH)), { what: 'the workspace in Spanish' })
  assert.ok(model.requests.includes('GET /v1/models'), JSON.stringify(model.requests))
  const firstExit = await first.close()
  assert.equal(firstExit.code, 0)
  assert.ok(!(firstExit.stdout + firstExit.stderr).includes(token), 'the token is never printed')
  assert.ok(!existsSync(home.logPath) || !readFileSync(home.logPath, 'utf8').includes(token), 'nor logged')
  await waitUntil(async () => !(await isListening(3000)), { timeoutMs: 10000, what: 'the server to stop' })

  const second = await WindowDriver.launch({ host: join(pkg, 'korvane'), env: home.env })
  defer(t, () => second.kill())
  await waitForClient(second)
  await second.navigate(`${APP_URL}/jobs`)
  await waitUntil(() => second.eval(`return location.pathname === '/jobs' && (() => { ${SHELL_SHOWN} })()`), {
    what: 'the jobs board behind the gate',
  })
  await waitUntil(() => second.eval(jobsLinkReads(SPANISH)), { timeoutMs: 5000, what: 'the workspace still in Spanish' })
  saveArtifact('setup-flow-after-restart.png', await second.screenshot())
  // Its server was started with a fresh token, but the page shows none now that a key exists.
  await second.navigate(`${APP_URL}/setup`)
  await waitUntil(() => second.eval("return document.querySelector('[data-setup-action=\"profile-next\"]') !== null"), {
    what: 'the setup wizard',
  })
  const page = pageFromWindow(second)
  await page.locator('[data-setup-action="profile-next"]').click()
  await page.locator('[data-setup-action="ai-next"]').click()
  await page.locator('[data-setup-action="complete"]').waitFor()
  assert.equal(await second.eval("return document.querySelector('#setup-auth-token')"), null)
  assert.equal((await second.close()).code, 0)
})
