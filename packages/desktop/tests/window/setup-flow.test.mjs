// The first-run setup exactly as a user does it, inside the packaged desktop window:
// the host starts the real server, the user goes through the wizard with the setup
// token from the data folder and a local model server on loopback, and lands in the
// workspace. After a restart of the window the stored key still opens the workspace.

import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { readFileSync } from 'node:fs'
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

test('first-run setup in the window, then a restart keeps the workspace open', async (t) => {
  assert.equal(await isListening(3000), false, 'port 3000 must be free for this test')
  const home = privateHome(t)
  const pkg = join(home.dirs.home, 'korvane')
  execFileSync(join(paths.root, 'scripts', 'package'), [paths.build, pkg], { stdio: 'ignore' })
  const model = await startFakeOpenAi()
  defer(t, () => model.stop())

  const first = await WindowDriver.launch({ host: join(pkg, 'korvane'), env: home.env })
  defer(t, () => first.kill())
  await waitForClient(first)
  const setupToken = readFileSync(join(home.env.KOR_DATA_DIR, 'setup-token'), 'utf8').trim()
  const { landedOn } = await runSetupFlow(pageFromWindow(first), {
    appUrl: APP_URL,
    setupToken,
    localEndpoint: model.endpoint,
  })
  assert.equal(landedOn, '/resume')
  await waitUntil(() => first.eval(SHELL_SHOWN), { what: 'the workspace shell' })
  saveArtifact('setup-flow-landed.png', await first.screenshot())
  assert.ok(model.requests.includes('GET /v1/models'), JSON.stringify(model.requests))
  assert.equal((await first.close()).code, 0)
  await waitUntil(async () => !(await isListening(3000)), { timeoutMs: 10000, what: 'the server to stop' })

  const second = await WindowDriver.launch({ host: join(pkg, 'korvane'), env: home.env })
  defer(t, () => second.kill())
  await waitForClient(second)
  await second.navigate(`${APP_URL}/jobs`)
  await waitUntil(() => second.eval(`return location.pathname === '/jobs' && (() => { ${SHELL_SHOWN} })()`), {
    what: 'the jobs board behind the gate',
  })
  saveArtifact('setup-flow-after-restart.png', await second.screenshot())
  assert.equal((await second.close()).code, 0)
})
