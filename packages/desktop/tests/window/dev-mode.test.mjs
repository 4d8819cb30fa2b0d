// Development mode end to end: the host finds this checkout, runs `npm run dev` (the
// bootstrap command for machines without Bun), waits for the server and client ports and
// shows the embedded client; closing the window ends the whole development stack.

import assert from 'node:assert/strict'
import { chmodSync, copyFileSync, mkdirSync } from 'node:fs'
import { join } from 'node:path'
import { test } from 'node:test'

import { WindowDriver, freePort, isListening, waitUntil } from '../window-driver.mjs'
import { defer, paths, privateHome, waitForClient } from './fixture.mjs'

test('npm run dev brings up both ports and goes away with the window', async (t) => {
  const home = privateHome(t)
  // A build folder whose "server" is the fake-stack helper.
  const build = join(home.dirs.home, 'build')
  mkdirSync(join(build, 'packages', 'server'), { recursive: true })
  copyFileSync(paths.fakeStack, join(build, 'packages', 'server', 'korvane-server'))
  chmodSync(join(build, 'packages', 'server', 'korvane-server'), 0o755)
  const [port, clientPort] = [await freePort(), await freePort()]

  const window = await WindowDriver.launch({
    host: paths.host, // unpackaged: no gen/runtime beside it
    env: {
      ...home.env,
      KOR_STACK_BOOTSTRAP_COMMAND: 'npm',
      KOR_WORKSPACE_ROOT: paths.root,
      KORVANE_BUILD_DIR: build,
      PORT: String(port),
      CLIENT_PORT: String(clientPort),
    },
  })
  defer(t, () => window.kill())
  await waitForClient(window)
  assert.equal(await window.eval('return location.origin'), 'korvane://localhost')
  assert.ok(window.host.output.stdout.includes(`Starting local stack from ${paths.root}\n`))
  assert.ok(
    window.host.output.stdout.includes(
      `Korvane desktop host: server on http://127.0.0.1:${port}, ui on http://127.0.0.1:${clientPort}\n`,
    ),
    window.host.output.stdout,
  )

  assert.equal((await window.close()).code, 0)
  await waitUntil(async () => !(await isListening(port)) && !(await isListening(clientPort)), {
    timeoutMs: 20000,
    what: 'the development stack to stop',
  })
})
