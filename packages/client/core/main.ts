import './styles/first-screen.css'
import { createApp } from 'vue'
import { installApiClient } from '~/core/api/client-instance'
import { runtimeConfig } from '~/core/config/runtime-config'
import { createLocalization, installLocalization } from '~/core/i18n/localization'
import { installBrandStyleWriter } from '~/core/records/brand-style-writer'
import { installRouter } from '~/core/router/install'
import { installQueryCache } from '~/core/state/query-cache'
import { installToasts } from '~/core/state/toasts'
import App from './App.vue'

async function start(): Promise<void> {
  const config = runtimeConfig()
  const app = createApp(App)
  installLocalization(app, await createLocalization(config.i18n))
  const router = installRouter(app)
  installApiClient(app, config)
  installToasts(app)
  installBrandStyleWriter()
  await router.isReady()
  app.mount('#app')
  // Nothing on the first screen reads the query cache, so it loads with the next one.
  const removeHook = router.afterEach(() => {
    removeHook()
    void installQueryCache(app, config)
  })
}

void start()
