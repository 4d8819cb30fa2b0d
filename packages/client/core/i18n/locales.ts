/** Locales that have a catalog, in catalog order. */
export const CATALOG_LOCALES = ['en-US', 'es-ES', 'fr-FR', 'ja-JP'] as const
export type CatalogLocale = (typeof CATALOG_LOCALES)[number]

export const BASE_LOCALE: CatalogLocale = 'en-US'

export function normalizeLocale(code: string): string {
  return code.trim().toLowerCase().replaceAll('_', '-')
}

/** The catalog locales the configuration lists, in catalog order; en-US alone when none is listed. */
export function resolveSupportedLocales(configured: readonly string[]): CatalogLocale[] {
  const wanted = new Set(configured.map(normalizeLocale))
  const supported = CATALOG_LOCALES.filter((code) => wanted.has(normalizeLocale(code)))
  return supported.length > 0 ? supported : [BASE_LOCALE]
}

/** First candidate that names a supported locale exactly or by its language part. */
export function matchLocale(
  candidates: readonly (string | null | undefined)[],
  supported: readonly CatalogLocale[],
): CatalogLocale | undefined {
  for (const candidate of candidates) {
    if (!candidate || !candidate.trim()) continue
    const normalized = normalizeLocale(candidate)
    const exact = supported.find((code) => normalizeLocale(code) === normalized)
    if (exact) return exact
    const language = normalized.split('-')[0]
    const byLanguage = supported.find((code) => normalizeLocale(code).startsWith(`${language}-`))
    if (byLanguage) return byLanguage
  }
  return undefined
}

export function isCatalogLocale(code: string): code is CatalogLocale {
  return (CATALOG_LOCALES as readonly string[]).includes(code)
}

/** The locale's display name, or the code itself outside the catalog list. */
export function localeName(translate: (key: string) => string, code: string): string {
  return isCatalogLocale(code) ? translate(`common.localeNames.${code.replace('-', '')}`) : code
}
