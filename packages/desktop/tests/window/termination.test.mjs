// The host stopped by a signal (a session ending, `kill`) must not leave the server it
// started behind: SIGTERM and SIGHUP end it like closing the window does.

import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { join } from 'node:path'
import { test } from 'node:test'

import { WindowDriver, freePort, waitUntil } from '../window-driver.mjs'
import { defer, fakePackage, isAlive, privateHome, waitForClient } from './fixture.mjs'

for (const signal of ['SIGTERM', 'SIGHUP']) {
  test(`${signal} to the host stops the server it started`, async (t) => {
    const home = privateHome(t)
    const pkg = fakePackage(home, { port: await freePort() })
    const record = join(home.dirs.home, 'server.txt')
    const window = await WindowDriver.launch({ host: pkg.host, env: { ...home.env, FAKE_STACK_RECORD: record } })
    defer(t, () => window.kill())
    await waitForClient(window)
    const server = Number(/^pid=(\d+)$/m.exec(readFileSync(record, 'utf8'))[1])
    assert.ok(isAlive(server), 'the server runs while the window is open')

    window.host.child.kill(signal)
    const exit = await window.host.exited
    assert.equal(exit.code, 0, `the host ends cleanly: ${JSON.stringify(exit)}`)
    await waitUntil(() => !isAlive(server), { timeoutMs: 15000, what: `the server to end after ${signal}` })
  })
}
