import { useI18n } from 'vue-i18n'
import { formatDateTime } from '~/core/i18n/formatters'
import { RUN_STATUSES, RUN_TYPES } from './run-record'

/** The catalog key of a run status' label ("Pending"…; "Cancelled" included). */
export function statusLabelKey(status: unknown): string {
  const known = (RUN_STATUSES as readonly unknown[]).includes(status) ? (status as string) : 'pending'
  return `automation.runs.statusOptions.${known}`
}

export function typeLabelKey(type: unknown): string {
  const known = (RUN_TYPES as readonly unknown[]).includes(type) ? (type as string) : 'scrape'
  return `automation.runs.typeOptions.${known}`
}

export const STATUS_BADGES: Record<string, string> = {
  pending: 'badge-ghost',
  running: 'badge-info',
  success: 'badge-success',
  error: 'badge-error',
  cancelled: 'badge-warning',
  skipped: 'badge-ghost',
}

/** Dates of runs and events: medium date, short time in the current locale; unreadable text as it is. */
export function useRunDates() {
  const { locale, fallbackLocale } = useI18n()
  return (value: unknown): string => {
    if (typeof value !== 'string' && !(value instanceof Date)) return ''
    return formatDateTime(value, locale.value, fallbackLocale.value, { dateStyle: 'medium', timeStyle: 'short' }) ?? String(value)
  }
}

/** A local date-time input's value as ISO-8601 UTC, when it is a time after `now`. */
export function futureIso(localValue: string, now: Date = new Date()): string | undefined {
  if (!localValue.trim()) return undefined
  const at = new Date(localValue)
  if (Number.isNaN(at.getTime()) || at.getTime() <= now.getTime()) return undefined
  return at.toISOString()
}

/** When a scheduled run starts: its input's schedule.runAt, else when it was created. */
export function scheduledAt(run: { input?: unknown; createdAt?: unknown } | undefined): unknown {
  const input = run?.input
  if (input && typeof input === 'object' && !Array.isArray(input)) {
    const schedule = (input as Record<string, unknown>).schedule
    if (schedule && typeof schedule === 'object' && 'runAt' in schedule) {
      const runAt = (schedule as Record<string, unknown>).runAt
      if (typeof runAt === 'string' && runAt.trim()) return runAt
    }
  }
  return run?.createdAt
}
