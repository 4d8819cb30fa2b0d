import {
  MS_PER_DAY,
  MS_PER_SECOND,
  SECONDS_PER_30_DAYS,
  SECONDS_PER_DAY,
  SECONDS_PER_HOUR,
  SECONDS_PER_MINUTE,
  SECONDS_PER_WEEK,
} from '~/core/state/constants'

export type Translate = (key: string, named?: Record<string, unknown>) => string

function toDate(value: Date | string | number): Date {
  return value instanceof Date ? value : new Date(value)
}

function isValid(date: Date): boolean {
  return !Number.isNaN(date.getTime())
}

const RELATIVE = 'common.relativeTime'

/** Seconds-based relative time for events and activity. */
export function formatTimeAgo(value: Date | string | number, t: Translate, now: Date = new Date()): string {
  const date = toDate(value)
  if (!isValid(date)) return t(`${RELATIVE}.unknown`)
  const seconds = Math.floor((now.getTime() - date.getTime()) / MS_PER_SECOND)
  if (seconds < SECONDS_PER_MINUTE) return t(`${RELATIVE}.justNow`)
  if (seconds < SECONDS_PER_HOUR) return t(`${RELATIVE}.minutesAgo`, { count: Math.max(1, Math.floor(seconds / SECONDS_PER_MINUTE)) })
  if (seconds < SECONDS_PER_DAY) return t(`${RELATIVE}.hoursAgo`, { count: Math.max(1, Math.floor(seconds / SECONDS_PER_HOUR)) })
  if (seconds < SECONDS_PER_WEEK) return t(`${RELATIVE}.daysAgo`, { count: Math.max(1, Math.floor(seconds / SECONDS_PER_DAY)) })
  if (seconds < SECONDS_PER_30_DAYS) return t(`${RELATIVE}.weeksAgo`, { count: Math.floor(seconds / SECONDS_PER_WEEK) })
  return date.toLocaleDateString()
}

/** Day-based relative time for postings and dates without a time. */
export function formatDaysAgo(value: Date | string | number, t: Translate, now: Date = new Date()): string {
  const date = toDate(value)
  if (!isValid(date)) return t(`${RELATIVE}.unknown`)
  const days = Math.floor((now.getTime() - date.getTime()) / MS_PER_DAY)
  if (days <= 0) return t(`${RELATIVE}.today`)
  if (days === 1) return t(`${RELATIVE}.yesterday`)
  if (days < 7) return t(`${RELATIVE}.daysAgo`, { count: days })
  if (days < 30) return t(`${RELATIVE}.weeksAgo`, { count: Math.floor(days / 7) })
  return t(`${RELATIVE}.monthsAgo`, { count: Math.floor(days / 30) })
}

const DATE_FIELDS = ['dateStyle', 'weekday', 'year', 'month', 'day', 'era'] as const
const TIME_FIELDS = [
  'timeStyle',
  'hour',
  'minute',
  'second',
  'fractionalSecondDigits',
  'hour12',
  'hourCycle',
  'dayPeriod',
  'timeZoneName',
] as const
const SHARED_FIELDS = ['calendar', 'formatMatcher', 'localeMatcher', 'numberingSystem', 'timeZone'] as const

type FieldName = keyof Intl.DateTimeFormatOptions

function pick(options: Intl.DateTimeFormatOptions, fields: readonly FieldName[]): Intl.DateTimeFormatOptions {
  const picked: Record<string, unknown> = {}
  for (const field of fields) if (options[field] !== undefined) picked[field] = options[field]
  return picked as Intl.DateTimeFormatOptions
}

function chooseLocale(locale: unknown, fallback: unknown): string {
  if (typeof locale === 'string' && locale) return locale
  if (typeof fallback === 'string' && fallback) return fallback
  if (Array.isArray(fallback) && typeof fallback[0] === 'string' && fallback[0]) return fallback[0]
  return 'en-US'
}

/** Locale-aware date text; a date and a time part given together are formatted apart and joined. */
export function formatDateTime(
  value: Date | string | number,
  locale: unknown,
  fallback: unknown,
  options: Intl.DateTimeFormatOptions = {},
): string | undefined {
  const date = toDate(value)
  if (!isValid(date)) return undefined
  const code = chooseLocale(locale, fallback)
  const hasDate = DATE_FIELDS.some((field) => options[field] !== undefined)
  const hasTime = TIME_FIELDS.some((field) => options[field] !== undefined)
  if (hasDate && hasTime) {
    const datePart = new Intl.DateTimeFormat(code, pick(options, [...DATE_FIELDS, ...SHARED_FIELDS])).format(date)
    const timePart = new Intl.DateTimeFormat(code, pick(options, [...TIME_FIELDS, ...SHARED_FIELDS])).format(date)
    return `${datePart} ${timePart}`
  }
  return new Intl.DateTimeFormat(code, options).format(date)
}
