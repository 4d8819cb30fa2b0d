import type { App } from 'vue'
import { runtimeConfig, type RuntimeConfig } from '~/core/config/runtime-config'

export interface QueryDefaults {
  staleTime: number
  retry: number
  refetchOnWindowFocus: boolean
}

function countSetting(value: unknown, fallback: number): number {
  const number = typeof value === 'number' ? value : typeof value === 'string' && value.trim() ? Number(value) : NaN
  return Number.isFinite(number) ? Math.max(0, number) : fallback
}

function flagSetting(value: unknown, fallback: boolean): boolean {
  if (typeof value === 'boolean') return value
  if (typeof value === 'string') {
    const lowered = value.trim().toLowerCase()
    if (lowered === 'true') return true
    if (lowered === 'false') return false
  }
  return fallback
}

export function queryDefaults(config: Pick<RuntimeConfig, 'queryStaleTimeMs' | 'queryRetryCount' | 'queryRefetchOnFocus'>): QueryDefaults {
  return {
    staleTime: countSetting(config.queryStaleTimeMs, 60000),
    retry: countSetting(config.queryRetryCount, 1),
    refetchOnWindowFocus: flagSetting(config.queryRefetchOnFocus, true),
  }
}

/** How long loaded server data counts as fresh on this page. */
export function freshnessMs(): number {
  return queryDefaults(runtimeConfig()).staleTime
}

export async function installQueryCache(app: App, config: RuntimeConfig): Promise<void> {
  const { QueryClient, VueQueryPlugin } = await import('@tanstack/vue-query')
  const queryClient = new QueryClient({ defaultOptions: { queries: queryDefaults(config) } })
  app.use(VueQueryPlugin, { queryClient })
}
