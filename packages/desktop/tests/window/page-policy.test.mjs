// What the page in the window may do beyond the client: links that leave the client open
// in the user's browser (a stand-in xdg-open on PATH records them), nothing else replaces
// the page, and the client can record the microphone (WebKit's mock devices, a test-only
// setting, stand in for real ones).

import assert from 'node:assert/strict'
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { test } from 'node:test'

import { WindowDriver, freePort, waitUntil } from '../window-driver.mjs'
import { defer, fakePackage, privateHome, waitForClient } from './fixture.mjs'

async function launch(t, extraEnv = {}) {
  const home = privateHome(t)
  const pkg = fakePackage(home, { port: await freePort() })
  const window = await WindowDriver.launch({ host: pkg.host, env: { ...home.env, ...extraEnv(home) } })
  defer(t, () => window.kill())
  await waitForClient(window)
  return { home, window }
}

// A browser that only writes down what it was asked to open, one address per line.
function recordingOpener(home) {
  const bin = join(home.dirs.home, 'bin')
  const record = join(home.dirs.home, 'opened.txt')
  mkdirSync(bin, { recursive: true })
  writeFileSync(join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$*" >> '${record}'\n`)
  chmodSync(join(bin, 'xdg-open'), 0o755)
  return { bin, opened: () => (existsSync(record) ? readFileSync(record, 'utf8').split('\n').filter(Boolean) : []) }
}

test('links that leave the client open in the browser; nothing replaces the page', async (t) => {
  let opener
  const { window } = await launch(t, (home) => {
    opener = recordingOpener(home)
    return { PATH: `${opener.bin}:${process.env.PATH}` }
  })
  const pageBefore = await window.eval('return location.href')

  // What a user's click opens: a new-window link, or a button whose script opens a window.
  const click = async (setup, value) => {
    const id = await window.eval(
      `const [setup, value] = arguments
       const element = document.createElement(setup === 'link' ? 'a' : 'button')
       if (setup === 'link') Object.assign(element, { href: value, target: '_blank', rel: 'noopener noreferrer' })
       else element.addEventListener('click', () => window.open(value, '_blank'))
       element.textContent = 'Open'
       element.id = 'outside-' + Math.random().toString(36).slice(2)
       element.style = 'position:fixed;top:0;left:0;z-index:99999;padding:8px;background:white'
       document.body.append(element)
       return element.id`,
      setup,
      value,
    )
    await window.click(await window.find(`#${id}`))
    await window.eval('document.getElementById(arguments[0]).remove()', id)
  }
  await click('link', 'https://studio.example/careers?team=gameplay&level=senior')
  await click('button', 'http://jobs.example/42')
  for (const refused of ['javascript:alert(1)', 'file:///etc/hostname', 'korvane://localhost/jobs']) {
    await click('link', refused)
    await click('button', refused)
  }
  // Scripts moving the page itself away; a dropped file is loaded the same way, as a
  // navigation to its file: address.
  for (const refused of ['file:///etc/hostname', 'data:text/html,<p>replaced</p>', 'korvane://other/']) {
    await window.eval('location.href = arguments[0]', refused)
  }
  await window.eval("location.href = 'https://studio.example/press'")

  const expected = [
    'https://studio.example/careers?team=gameplay&level=senior',
    'http://jobs.example/42',
    'https://studio.example/press',
  ]
  await waitUntil(() => opener.opened().length >= expected.length, { what: 'the browser to be asked' }).catch((error) => {
    throw new Error(`${error.message}; asked so far: ${JSON.stringify(opener.opened())}`)
  })
  assert.deepEqual(opener.opened().sort(), [...expected].sort())
  assert.equal(await window.eval('return location.href'), pageBefore, 'the client is still the page')
  assert.equal(await window.eval("return document.querySelector('#app').children.length > 0"), true)
  assert.equal((await window.close()).code, 0)
})

// Under WebDriver, WebKit lets the automation session answer media requests instead of the
// host, so which requests the host allows is checked on its policy table (unit tests);
// here: media streams are on, and a microphone can be opened in the window.
test('the client can open the microphone in the window', async (t) => {
  const { window } = await launch(t, () => ({ KOR_TEST_MOCK_CAPTURE_DEVICES: '1' }))
  const ask = (constraints) =>
    window.evalAsync(
      `const done = arguments[arguments.length - 1];
       navigator.mediaDevices.getUserMedia(arguments[0]).then(
         (stream) => { const kinds = stream.getTracks().map((track) => track.kind); stream.getTracks().forEach((track) => track.stop()); done({ kinds }) },
         (error) => done({ error: error.name }))`,
      constraints,
    )
  assert.deepEqual(await ask({ audio: true }), { kinds: ['audio'] })
  assert.equal((await window.close()).code, 0)
})
