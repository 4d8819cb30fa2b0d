// The packaged app as a user gets it (scripts/package): the host starts the real server
// on 127.0.0.1:3000, and the page inside the window reaches it over fetch with
// credentials and over a WebSocket. Closing the window stops the server.

import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { join } from 'node:path'
import { test } from 'node:test'

import { WindowDriver, isListening, waitUntil } from '../window-driver.mjs'
import { distinctColours } from './png.mjs'
import { defer, paths, privateHome, saveArtifact, waitForClient } from './fixture.mjs'

const API = 'http://127.0.0.1:3000'

test('the packaged host runs the real server and the window talks to it', async (t) => {
  assert.equal(await isListening(3000), false, 'port 3000 must be free for this test')
  const home = privateHome(t)
  const pkg = join(home.dirs.home, 'korvane')
  execFileSync(join(paths.root, 'scripts', 'package'), ['--folder-only', paths.build, pkg], { stdio: 'ignore' })

  const window = await WindowDriver.launch({ host: join(pkg, 'korvane'), env: home.env })
  defer(t, () => window.kill())
  await waitForClient(window)
  assert.match(window.host.output.stdout, /Korvane desktop host: bundled ui active, server on http:\/\/127\.0\.0\.1:3000\n/)

  const shot = await window.screenshot()
  const file = saveArtifact('real-server-window.png', shot)
  assert.ok(distinctColours(shot) > 8, `the window shows the client (${file})`)

  const status = await window.evalAsync(
    `const done = arguments[arguments.length - 1];
     fetch(arguments[0] + '/api/auth/status', { credentials: 'include' })
       .then(async (r) => done({ status: r.status, body: await r.json() }), (e) => done({ error: String(e) }));`,
    API,
  )
  assert.equal(status.status, 200, JSON.stringify(status))
  assert.equal(status.body.setupTokenConfigured, true)

  // First key from the one-time token the host handed its window, as the setup wizard does it.
  const setupToken = await window.eval(
    "return JSON.parse(document.getElementById('kor-runtime-config').textContent).desktopSetupToken",
  )
  const socket = await window.evalAsync(
    `const [api, setupToken, done] = arguments;
     (async () => {
       const init = await fetch(api + '/api/auth/init', {
         method: 'POST', credentials: 'include',
         headers: { 'Content-Type': 'application/json' },
         body: JSON.stringify({ setupToken }),
       }).then((r) => r.json());
       const { ticket } = await fetch(api + '/api/auth/ws-ticket', {
         method: 'POST', credentials: 'include',
         headers: { Authorization: 'Bearer ' + init.apiKey },
       }).then((r) => r.json());
       const ws = new WebSocket(api.replace('http', 'ws') + '/api/ws/automation?ticket=' + ticket);
       ws.onopen = () => { ws.close(); done('open'); };
       ws.onerror = () => done('error');
     })().catch((e) => done(String(e)));`,
    API,
    setupToken,
  )
  assert.equal(socket, 'open')

  const exit = await window.close()
  assert.equal(exit.code, 0)
  await waitUntil(async () => !(await isListening(3000)), { timeoutMs: 10000, what: 'the server to stop' })
})
