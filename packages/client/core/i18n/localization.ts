import { watch, type App, type Ref } from 'vue'
import { createI18n, type I18n } from 'vue-i18n'
import type { RuntimeI18nConfig } from '~/core/config/runtime-config'
import { persistedValues } from '~/core/storage/persisted-values'
import { applyContentOverrides } from './catalog-tree'
import { englishCatalog, loadCatalog } from './catalogs'
import { BASE_LOCALE, CATALOG_LOCALES, matchLocale, resolveSupportedLocales, type CatalogLocale } from './locales'
import { pluralIndex } from './plural'

export type Localization = I18n<Record<string, never>, Record<string, never>, Record<string, never>, string, false>

export interface LocaleChoice {
  locale: CatalogLocale
  fallback: CatalogLocale
  supported: CatalogLocale[]
}

/** Which locale a start uses: the cookie (or, without one, the default), then the browser's language. */
export function chooseStartLocale(config: RuntimeI18nConfig, stored: string | undefined, browserLanguage: string | undefined): LocaleChoice {
  const supported = resolveSupportedLocales(config.supportedLocales)
  const defaultLocale = matchLocale([config.defaultLocale], supported) ?? BASE_LOCALE
  const fallback = matchLocale([config.fallbackLocale], supported) ?? defaultLocale
  const locale = matchLocale([stored ?? defaultLocale, browserLanguage], supported) ?? defaultLocale
  return { locale, fallback, supported }
}

const pluralRules = Object.fromEntries(CATALOG_LOCALES.map((code) => [code, pluralIndex]))

let instance: Localization | undefined
let cookieKey = 'kor-locale'

export function useLocalization(): Localization {
  if (!instance) throw new Error('Localization is used before it was installed')
  return instance
}

function localeRef(i18n: Localization): Ref<string> {
  return i18n.global.locale as unknown as Ref<string>
}

function persistLocale(locale: string): void {
  persistedValues().write(cookieKey, locale, { sameSite: 'Lax' })
  document.documentElement.lang = locale
}

export async function createLocalization(config: RuntimeI18nConfig): Promise<Localization> {
  cookieKey = config.localeCookieKey
  const choice = chooseStartLocale(config, persistedValues().read(cookieKey), navigator.language)
  const messages: Record<string, unknown> = { [BASE_LOCALE]: englishCatalog }
  messages[choice.fallback] = await loadCatalog(choice.fallback)
  messages[choice.locale] = await loadCatalog(choice.locale)
  const i18n = createI18n({
    legacy: false,
    locale: choice.locale,
    fallbackLocale: choice.fallback,
    messages: messages as never,
    missingWarn: false,
    fallbackWarn: false,
    pluralRules,
  }) as unknown as Localization
  instance = i18n
  persistLocale(choice.locale)
  watch(localeRef(i18n), persistLocale)
  return i18n
}

export function installLocalization(app: App, i18n: Localization): void {
  app.use(i18n)
}

/** Switches the locale once its catalog has loaded. */
export async function switchLocale(locale: CatalogLocale): Promise<void> {
  const i18n = useLocalization()
  if (!i18n.global.availableLocales.includes(locale)) i18n.global.setLocaleMessage(locale, (await loadCatalog(locale)) as never)
  localeRef(i18n).value = locale
}


/** Rebuilds the active locale's messages from its catalog and the brand's overrides. */
export async function applyBrandOverrides(overrides: Record<string, string>): Promise<void> {
  const i18n = useLocalization()
  const locale = localeRef(i18n).value as CatalogLocale
  const catalog = await loadCatalog(locale)
  i18n.global.setLocaleMessage(locale, applyContentOverrides(catalog, overrides) as never)
}
