import { beforeAll, describe, expect, it } from 'vitest'
import SetupView from '~/core/setup/SetupView.vue'
import { mountView, settle, useViewTests } from '../helpers/mount-view'

const TOKEN = 'desktop-first-run-token-0123456789abcdef'

let status: Record<string, boolean> = {}
useViewTests(() => ({
  'GET /api/auth/status': () => ({ body: status }),
  'GET /api/settings': { body: { id: 'default' } },
  'GET /api/stats/dashboard': { body: {} },
}))

beforeAll(() => {
  // The desktop host adds its token to the runtime configuration of the entry page.
  document.head.innerHTML = `<script id="kor-runtime-config" type="application/json">${JSON.stringify({
    apiBase: 'http://127.0.0.1:3000',
    desktopSetupToken: TOKEN,
  })}</script>`
})

async function openStepThree() {
  const { wrapper } = await mountView(SetupView, '/setup', '/setup')
  await wrapper.find('[data-setup-action="profile-next"]').trigger('click')
  await settle()
  await wrapper.find('[data-setup-action="ai-next"]').trigger('click')
  await settle()
  return wrapper
}

describe('the desktop host token on step 3', () => {
  it('comes pre-filled while the workspace has no key yet', async () => {
    status = { authRequired: true, configured: false, bootstrapRequired: true, setupTokenConfigured: true }
    const wrapper = await openStepThree()
    expect((wrapper.find('#setup-auth-token').element as HTMLInputElement).value).toBe(TOKEN)
  })

  it('is never offered once a key exists', async () => {
    status = { authRequired: true, configured: true, bootstrapRequired: false, setupTokenConfigured: true }
    const wrapper = await openStepThree()
    expect(wrapper.find('#setup-auth-token').exists()).toBe(false)
    expect(wrapper.html()).not.toContain(TOKEN)
  })
})
