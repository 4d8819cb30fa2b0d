import type { App } from 'vue'
import { getStoredApiKey, loadStoredApiKey, setStoredApiKey } from '~/core/auth/api-key-store'
import type { RuntimeConfig } from '~/core/config/runtime-config'
import { resolveApiOrigin } from '~/core/config/url-rules'
import { assertRouteGroups, createApiClient, type ApiClient } from './api-client'
import type { RequestContext } from './raw-requests'

let instance: ApiClient | undefined
let configuredApiBase = '/'

export function useApiClient(): ApiClient {
  if (!instance) throw new Error('The API client is used before it was installed')
  return instance
}

/** The context raw requests resolve against: the configured base and the current page. */
export function requestContext(): RequestContext {
  return { apiBase: configuredApiBase, requestUrl: window.location.href }
}

export function setApiClient(client: ApiClient, apiBase = '/'): void {
  instance = client
  configuredApiBase = apiBase
}

export function installApiClient(app: App, config: RuntimeConfig): ApiClient {
  loadStoredApiKey()
  const client = createApiClient({
    origin: resolveApiOrigin(config.apiBase, window.location.href),
    apiKey: getStoredApiKey,
    // A rejected key is useless from now on; the next navigation goes through the gate.
    onUnauthorized: () => setStoredApiKey(undefined),
  })
  assertRouteGroups(client)
  setApiClient(client, config.apiBase)
  app.config.globalProperties.$api = client
  app.config.globalProperties.getStoredApiKey = getStoredApiKey
  app.config.globalProperties.setStoredApiKey = setStoredApiKey
  return client
}

declare module 'vue' {
  interface ComponentCustomProperties {
    $api: ApiClient
    getStoredApiKey: typeof getStoredApiKey
    setStoredApiKey: typeof setStoredApiKey
  }
}
