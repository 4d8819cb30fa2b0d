// Start-up failures of the real host: one log record, the message on standard error, a
// dialog (dismissed by the test-only setting) and an exit.

import assert from 'node:assert/strict'
import { test } from 'node:test'
import { join } from 'node:path'

import { startProcess, freePort } from '../window-driver.mjs'
import { fakePackage, privateHome, readLogRecords } from './fixture.mjs'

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

  assert.equal(exit.code, 1, 'a failed setup ends the application')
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
