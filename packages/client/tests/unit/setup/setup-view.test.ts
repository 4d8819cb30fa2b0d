import { beforeEach, describe, expect, it } from 'vitest'
import { setStoredApiKey } from '~/core/auth/api-key-store'
import SetupView from '~/core/setup/SetupView.vue'
import { mountView, settle, toastMessages, useViewTests } from '../helpers/mount-view'

const CONFIGURED = { authRequired: true, configured: true, bootstrapRequired: false, setupTokenConfigured: false }
const SECRET = 'sk-ant-abcdefgh12345678'

const api = useViewTests(() => ({
  'GET /api/auth/status': { body: CONFIGURED },
  // A client without the key gets 401 from everything but the status.
  'GET /api/settings': { status: 401, body: { message: 'Missing API key' } },
  'GET /api/stats/dashboard': { status: 401, body: { message: 'Missing API key' } },
  'POST /api/settings/test-api-key': { body: { valid: false, provider: 'gemini', message: `Key ${SECRET} was rejected` } },
}))

beforeEach(() => setStoredApiKey(undefined))

const setup = () => mountView(SetupView, '/setup', '/setup')
type Wrapper = Awaited<ReturnType<typeof setup>>['wrapper']

async function click(wrapper: Wrapper, selector: string): Promise<void> {
  await wrapper.find(selector).trigger('click')
  await settle()
}

async function toStepThree(wrapper: Wrapper): Promise<void> {
  await wrapper.find('form').trigger('submit')
  await settle()
  await click(wrapper, '[data-setup-action="ai-next"]')
}

describe('setup view', () => {
  it('asks for the existing key when the server holds one and the page does not', async () => {
    const { wrapper } = await setup()
    expect(wrapper.find('[role="alert"]').exists()).toBe(false)
    expect(api.sent).toEqual(['GET /api/auth/status'])
    await toStepThree(wrapper)
    expect(wrapper.find('#setup-existing-key').exists()).toBe(true)
  })

  it('reads settings and statistics when a key is held', async () => {
    setStoredApiKey('korvane_held')
    api.routes['GET /api/settings'] = { body: { id: 's', localModelEndpoint: 'http://127.0.0.1:8080/v1' } }
    api.routes['GET /api/stats/dashboard'] = { body: { profile: { completeness: 0.2 } } }
    const { wrapper } = await setup()
    expect(api.sent).toEqual(['GET /api/auth/status', 'GET /api/settings', 'GET /api/stats/dashboard'])
    await wrapper.find('form').trigger('submit')
    await settle()
    expect((wrapper.find('#setup-local-endpoint').element as HTMLInputElement).value).toBe('http://127.0.0.1:8080/v1')
  })

  it('moves focus to the heading of each new step', async () => {
    const { wrapper } = await setup()
    await wrapper.find('form').trigger('submit')
    await settle()
    expect(document.activeElement?.textContent).toBe('Configure AI (Local-first)')
    await click(wrapper, '[data-setup-action="ai-next"]')
    expect(document.activeElement?.textContent).toBe("You're all set")
  })

  it('never shows a provider key quoted by a failed key test', async () => {
    const { wrapper } = await setup()
    await wrapper.find('form').trigger('submit')
    await settle()
    await wrapper.find('#setup-key-gemini').setValue('AIza-typed')
    await click(wrapper, 'button[aria-label="Test Google Gemini"]')
    expect(toastMessages()).toEqual(['error: Key [redacted] was rejected'])
  })

  it('tells a lost service from a fresh install and sends nothing until it answers', async () => {
    api.routes['GET /api/auth/status'] = { unreachable: true }
    const { wrapper } = await setup()
    expect(wrapper.get('[role="alert"]').text()).toContain('The local service is not reachable')
    await toStepThree(wrapper)
    expect(wrapper.text()).not.toContain('Setup token not configured')
    await click(wrapper, '[data-setup-action="complete"]')
    expect(api.sent.every((request) => request === 'GET /api/auth/status')).toBe(true)
    expect(toastMessages()).toEqual(['error: The local service is not reachable'])

    api.routes['GET /api/auth/status'] = { body: CONFIGURED }
    await click(wrapper, 'button[aria-label="Retry reaching the local service"]')
    expect(wrapper.text()).not.toContain('The local service is not reachable')
    expect(wrapper.find('#setup-existing-key').exists()).toBe(true)
  })

  it('an answer that refuses the status is not a lost service', async () => {
    api.routes['GET /api/auth/status'] = { status: 500, body: { message: 'boom' } }
    const { wrapper } = await setup()
    expect(wrapper.text()).not.toContain('The local service is not reachable')
  })
})
