import './styles/main.css'
import { createApp } from 'vue'
import { createHead } from '@unhead/vue/client'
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
  app.use(createHead())
  const router = installRouter(app)
  installApiClient(app, config)
  installLocalization(app, await createLocalization(config.i18n))
  installToasts(app)
  installQueryCache(app, config)
  installBrandStyleWriter()
  await router.isReady()
  app.mount('#app')
}

void start()
