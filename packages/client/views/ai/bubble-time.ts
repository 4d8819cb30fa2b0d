/** A message's time in the view's locale (numeric hour, two-digit minute); nothing for a missing or invalid time. */
export function bubbleTime(timestamp: string | undefined, locale: string): string | undefined {
  if (!timestamp) return undefined
  const date = new Date(timestamp)
  if (Number.isNaN(date.getTime())) return undefined
  const locales = [locale, ...(typeof navigator !== 'undefined' ? [navigator.language] : []), 'en-US'].filter(Boolean)
  for (const candidate of locales) {
    try {
      return new Intl.DateTimeFormat(candidate, { hour: 'numeric', minute: '2-digit' }).format(date)
    } catch {
      // An unknown locale tag: try the next one.
    }
  }
  return undefined
}
