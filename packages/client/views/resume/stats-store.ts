import type { Ref } from 'vue'
import { useApiClient } from '~/core/api/client-instance'
import { isRecord, type UnknownRecord } from '~/core/records/normalizers'
import { STATE_KEYS } from '~/core/state/state-keys'
import { useSharedState } from '~/core/state/shared-state'
import { withLoading } from '~/core/state/with-loading'
import { checkedData } from './store-answers'

const PARTS = ['profile', 'jobs', 'resumes', 'coverLetters', 'portfolio', 'interviews', 'skills', 'ai', 'gamification', 'automation'] as const

/** The dashboard statistics when all ten parts are records; nothing otherwise. */
export function normalizeDashboardStats(value: unknown): UnknownRecord | undefined {
  if (!isRecord(value) || !PARTS.every((part) => isRecord(value[part]))) return undefined
  return value
}

function statsState(): Ref<UnknownRecord | undefined> {
  return useSharedState<UnknownRecord | undefined>(STATE_KEYS.STATS_DASHBOARD, () => undefined)
}

export function fetchDashboardStats(): Promise<UnknownRecord | undefined> {
  return withLoading(STATE_KEYS.STATS_LOADING, async () => {
    const data = checkedData(await useApiClient().stats.dashboard.get(), 'apiErrors.statistics.fetchDashboardFailed')
    statsState().value = normalizeDashboardStats(data)
    return statsState().value
  })
}

export function useStatsStore() {
  return { dashboard: statsState(), loading: useSharedState(STATE_KEYS.STATS_LOADING, () => false) }
}
