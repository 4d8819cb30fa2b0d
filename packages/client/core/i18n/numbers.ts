import { useI18n } from 'vue-i18n'

const formats = new Map<string, Intl.NumberFormat>()

function numberFormat(locale: string, options: Intl.NumberFormatOptions): Intl.NumberFormat {
  const key = `${locale}|${JSON.stringify(options)}`
  let format = formats.get(key)
  if (!format) {
    format = new Intl.NumberFormat(locale || undefined, options)
    formats.set(key, format)
  }
  return format
}

/** A count or figure in the locale's own digits and grouping (10000 → "10,000", "10 000", "10.000"). */
export function formatNumber(value: number, locale: string, options: Intl.NumberFormatOptions = {}): string {
  return Number.isFinite(value) ? numberFormat(locale, options).format(value) : '—'
}

/** A share given out of 100 (scores, progress) with the locale's per-cent sign and spacing ("88 %" in French). */
export function formatPercent(value: number, locale: string): string {
  return Number.isFinite(value) ? numberFormat(locale, { style: 'percent', maximumFractionDigits: 0 }).format(value / 100) : '—'
}

export interface NumberFormatting {
  /** `formatNumber` in the current locale. */
  n: (value: number, options?: Intl.NumberFormatOptions) => string
  /** `formatPercent` in the current locale. */
  percent: (value: number) => string
}

/**
 * Number formatting that follows the current locale; use it for every count a view
 * shows, also inside messages: `t('jobsPage.pagination.summary', { total: n(total) })`.
 */
export function useNumberFormat(): NumberFormatting {
  const { locale } = useI18n()
  return {
    n: (value, options) => formatNumber(value, locale.value, options),
    percent: (value) => formatPercent(value, locale.value),
  }
}
