import { afterEach, describe, expect, it } from 'vitest'
import AppErrorPage from '~/core/shell/AppErrorPage.vue'
import { clearToasts, toast, useToastQueue } from '~/core/state/toasts'
import { mountWithApp, testI18n, testRouter } from '../helpers/mount'

// Server and provider texts reach the screen through toasts and the fatal error page.
const QUOTED = [
  ['a provider key', 'The key sk-proj-abcdefghijkl was refused', 'The key [redacted] was refused'],
  ['a bearer credential', 'Sent Bearer abcdefghijklmnop== upstream', 'Sent [redacted] upstream'],
  ['a key of this system', 'korvane_abcdefghijklmnopqrstu is revoked', '[redacted] is revoked'],
] as const

afterEach(clearToasts)

describe('secrets quoted in messages', () => {
  it.each(QUOTED)('a toast never shows %s', (_case, message, shown) => {
    toast.error(message)
    expect(useToastQueue().toasts.value.map((entry) => entry.message)).toEqual([shown])
  })

  it.each(QUOTED)('the error page never shows %s', (_case, message, shown) => {
    const wrapper = mountWithApp(AppErrorPage, { props: { error: { message } }, global: { plugins: [testI18n(), testRouter()] } })
    expect(wrapper.get('main').text()).toContain(shown)
    expect(wrapper.get('main').text()).not.toContain(message)
  })
})
