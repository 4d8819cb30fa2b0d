// Start-up failures of the real host: one log record, the message on standard error, a
// dialog (dismissed by the test-only setting) and an exit.

import assert from 'node:assert/strict'
import { existsSync, readFileSync } from 'node:fs'
import { join } from 'node:path'
import { test } from 'node:test'

import { freePort, startProcess, stopProcess, waitUntil } from '../window-driver.mjs'
import { defer, fakePackage, isAlive, paths, privateHome, readLogRecords } from './fixture.mjs'

const NOTE =
  '\n\nWindows desktop releases are 64-bit only. If this machine is running 32-bit Windows, the app will not launch.'

test('a missing server is logged once, printed, shown and ends the host', async (t) => {
  const home = privateHome(t)
  const pkg = fakePackage(home, { port: await freePort(), server: 'bin/missing-server' })
  const host = startProcess(pkg.host, [], {
    env: { ...home.env, KOR_TEST_DIALOG_AUTO_DISMISS_MS: '1500' },
  })
  const exit = await host.exited
  const message =
    'Korvane could not start.\n\nBundled desktop server executable was not found at ' +
    join(pkg.runtime, 'bin/missing-server') +
    NOTE

  assert.equal(exit.code, 1, `a failed setup ends the application (signal ${exit.signal}, stderr ${exit.stderr})`)
  assert.equal(exit.stderr, message + '\n')
  assert.equal(exit.stdout, `Starting packaged desktop server from ${pkg.runtime}\n`)
  const records = readLogRecords(home.logPath)
  assert.equal(records.length, 1)
  assert.match(records[0], /^\[\d+\] startup failure\nos=linux\narch=x86_64\n/)
  assert.ok(records[0].includes(`\nexe=${pkg.host}\n`), records[0])
  assert.ok(records[0].endsWith(`\nmessage=${message}\n\n`), records[0])
})

test('without a display the builder failure is logged and the host ends', async (t) => {
  const home = privateHome(t)
  const pkg = fakePackage(home, { port: await freePort() })
  const env = { ...home.env }
  delete env.DISPLAY
  delete env.WAYLAND_DISPLAY
  const exit = await startProcess(pkg.host, [], { env }).exited

  assert.equal(exit.code, 0)
  assert.equal(exit.stderr, 'Korvane desktop host failed to initialize: cannot open display: \n')
  const records = readLogRecords(home.logPath)
  assert.equal(records.length, 1)
  assert.match(records[0], /^\[\d+\] builder failure\n/)
  assert.ok(records[0].endsWith('\nmessage=Korvane desktop host failed to initialize: cannot open display: \n\n'))
})

// A termination signal while the failure dialog is showing ends the host the way the
// dialog would: no GLib complaints, and no run events.
for (const signal of ['SIGTERM', 'SIGINT']) {
  test(`${signal} during the failure dialog ends the host cleanly`, async (t) => {
    const home = privateHome(t)
    const pkg = fakePackage(home, { port: await freePort(), server: 'bin/missing-server' })
    const host = startProcess(pkg.host, [], { env: { ...home.env, KOR_TEST_DIALOG_AUTO_DISMISS_MS: '600000' } })
    defer(t, () => stopProcess(host))
    await dialogShown(host)
    host.child.kill(signal)
    const exit = await host.exited

    assert.equal(exit.code, 1, 'the failed setup ends the application')
    assert.doesNotMatch(exit.stderr, /CRITICAL|WARNING|free\(\)/)
    assert.equal(readLogRecords(home.logPath).length, 1)
  })
}

test('a development stack left running by a failed start survives a signal during the dialog', async (t) => {
  const home = privateHome(t)
  const record = join(home.dirs.home, 'stack.txt')
  const host = startProcess(paths.host, [], {
    env: {
      ...home.env,
      KOR_TEST_DIALOG_AUTO_DISMISS_MS: '600000',
      KOR_WORKSPACE_ROOT: home.dirs.home,
      KOR_STACK_BOOTSTRAP_COMMAND: paths.fakeStack,
      PORT: String(await freePort()),
      CLIENT_PORT: String(await freePort()),
      // The stack starts and never opens its ports: the host's wait runs out (120 s).
      FAKE_STACK_RECORD: record,
      FAKE_STACK_DELAY_MS: '3600000',
    },
  })
  defer(t, () => stopProcess(host))
  await waitUntil(() => existsSync(record), { what: 'the bootstrap command' })
  const stack = Number(/^pid=(\d+)$/m.exec(readFileSync(record, 'utf8'))[1])
  defer(t, () => isAlive(stack) && process.kill(stack, 'SIGKILL'))
  await dialogShown(host, 180000)
  host.child.kill('SIGTERM')
  const exit = await host.exited

  assert.equal(exit.code, 1)
  assert.doesNotMatch(exit.stderr, /CRITICAL|WARNING/)
  assert.ok(isAlive(stack), 'the development stack is left running')
})

// The report prints its message just before the dialog opens; a signal arriving in between
// is handled once the dialog runs, as the host's event loop is then running again.
async function dialogShown(host, timeoutMs = 30000) {
  await waitUntil(() => host.output.stderr.includes('Korvane could not start.'), { timeoutMs, what: 'the failure dialog' })
}
