const ISO_DATE_TIME = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(?::\d{2}(?:\.\d+)?)?(?:Z|[+-]\d{2}:\d{2})$/
const LONG_TEXT_DATE =
  /^(?:Mon|Tue|Wed|Thu|Fri|Sat|Sun) (?:Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \d{2} \d{4} \d{2}:\d{2}:\d{2} GMT[+-]\d{4} \([^)]+\)$/
const TWELVE_HOUR_TIME = '(?: \\d{1,2}:\\d{2}(?::\\d{2})? (?:AM|PM))?'
const DAY_MONTH_YEAR = new RegExp(`^\\d{1,2}[/\\- ]\\d{1,2}[/\\- ](?:19|20)\\d{2}${TWELVE_HOUR_TIME}$`)
const YEAR_MONTH_DAY = new RegExp(`^(?:19|20)\\d{2}[/\\- ]\\d{1,2}[/\\- ]\\d{1,2}${TWELVE_HOUR_TIME}$`)

/** True when the text has one of the date-time shapes the server sends. */
export function isDateStamp(text: string): boolean {
  const bare = text.replaceAll('"', '')
  return [ISO_DATE_TIME, LONG_TEXT_DATE, DAY_MONTH_YEAR, YEAR_MONTH_DAY].some((shape) => shape.test(bare))
}

/** The date a stamp names, or nothing when the text is no stamp or no valid date. */
export function reviveDate(text: string): Date | undefined {
  if (!isDateStamp(text)) return undefined
  const date = new Date(text.replaceAll('"', ''))
  return Number.isNaN(date.getTime()) ? undefined : date
}

export function parseJsonWithDates(text: string): unknown {
  return JSON.parse(text, (_key, value: unknown) => (typeof value === 'string' ? (reviveDate(value) ?? value) : value))
}
