import { describe, expect, it } from 'vitest'
import { formatDateTime, formatDaysAgo, formatTimeAgo } from '~/core/i18n/formatters'

const NOW = new Date('2024-06-15T12:00:00Z')
const t = (key: string, named?: Record<string, unknown>) => `${key.split('.').pop()}${named ? `:${named.count}` : ''}`
const secondsAgo = (seconds: number) => new Date(NOW.getTime() - seconds * 1000)

describe('formatTimeAgo', () => {
  it.each<[Date | string, string]>([
    [secondsAgo(59), 'justNow'],
    [secondsAgo(61), 'minutesAgo:1'],
    [secondsAgo(3 * 3600), 'hoursAgo:3'],
    [secondsAgo(10 * 86400), 'weeksAgo:1'],
    [secondsAgo(-500), 'justNow'],
    ['not a date', 'unknown'],
  ])('%s', (date, text) => {
    expect(formatTimeAgo(date, t, NOW)).toBe(text)
  })

  it('shows the plain date after 30 days', () => {
    const date = secondsAgo(40 * 86400)
    expect(formatTimeAgo(date, t, NOW)).toBe(date.toLocaleDateString())
  })
})

describe('formatDaysAgo', () => {
  it.each<[number, string]>([
    [6, 'daysAgo:6'],
    [13, 'weeksAgo:1'],
    [65, 'monthsAgo:2'],
    [1, 'yesterday'],
    [-2, 'today'],
  ])('%d days', (days, text) => {
    expect(formatDaysAgo(secondsAgo(days * 86400), t, NOW)).toBe(text)
  })
})

describe('formatDateTime', () => {
  it('formats date and time parts apart and joins them', () => {
    const text = formatDateTime('2024-06-15T12:34:00Z', 'en-US', undefined, { dateStyle: 'medium', timeStyle: 'short', timeZone: 'UTC' })
    expect(text).toBe('Jun 15, 2024 12:34 PM')
  })

  it.each<[unknown, unknown, string]>([
    ['', 'fr-FR', '15/06/2024'],
    [undefined, ['ja-JP'], '2024/6/15'],
    [undefined, undefined, '6/15/2024'],
  ])('locale %j with fallback %j', (locale, fallback, text) => {
    expect(formatDateTime('2024-06-15T12:00:00Z', locale, fallback, { timeZone: 'UTC' })).toBe(text)
  })

  it('gives nothing for an invalid date', () => {
    expect(formatDateTime('nope', 'en-US', undefined)).toBeUndefined()
  })
})
