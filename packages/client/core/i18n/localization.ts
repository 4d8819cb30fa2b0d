import { watch, type App, type Ref } from 'vue'
import { createI18n, type I18n } from 'vue-i18n'
import type { RouteLocationNormalized } from 'vue-router'
import type { RuntimeI18nConfig } from '~/core/config/runtime-config'
import { persistedValues } from '~/core/storage/persisted-values'
import { groupOf, isGroupMember } from './catalog-parts'
import { applyContentOverrides, deepMerge, hasTextMessages, type MessageTree } from './catalog-tree'
import { appCatalog, type CatalogSource } from './catalogs'
import { BASE_LOCALE, CATALOG_LOCALES, matchLocale, resolveSupportedLocales, type CatalogLocale } from './locales'
import { pluralIndex } from './plural'
import { APP_GROUPS, LAYOUT_GROUPS, ROUTE_GROUPS } from './route-message-groups'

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

/** Groups asked for so far: a locale switch loads them all in the new locale. */
const wantedGroups = new Set<string>()
let choice: LocaleChoice
let catalog: CatalogSource
let brandOverrides: Record<string, string> = {}

async function localeCatalog(locale: CatalogLocale): Promise<MessageTree> {
  const groups = [...wantedGroups]
  const trees = await Promise.all(groups.map((group) => catalog.loadGroup(locale, group)))
  // A member of a split group holds itself by name (`{ aiProviders: … }`), so it goes in its group.
  return groups.reduce<MessageTree>((messages, group, index) => deepMerge(messages, { [groupOf(group)]: trees[index] }), {})
}

function activeLocale(i18n: Localization): CatalogLocale {
  return localeRef(i18n).value as CatalogLocale
}

async function compiled(tree: MessageTree): Promise<MessageTree> {
  if (!hasTextMessages(tree)) return tree
  const { compileTextMessages } = await import('./text-messages')
  return compileTextMessages(tree)
}

/** Each locale's last rebuild: rebuilds set their messages in the order they started. */
const settled = new Map<CatalogLocale, Promise<void>>()

/** Sets a locale's messages from its loaded groups, with the brand's overrides in the active locale. */
function rebuildMessages(i18n: Localization, locale: CatalogLocale, active = activeLocale(i18n)): Promise<void> {
  const built = localeCatalog(locale).then((messages) =>
    compiled(locale === active ? applyContentOverrides(messages, brandOverrides) : messages),
  )
  // A later rebuild holds every group wanted so far and the current overrides, so an earlier one
  // that finishes last must not put back less.
  const previous = settled.get(locale)?.catch(() => undefined)
  const set = Promise.all([built, previous]).then(([shown]) => i18n.global.setLocaleMessage(locale, shown as never))
  settled.set(locale, set)
  return set
}

/**
 * Loads message groups in the active and the fallback locale (each laid over English, so a
 * missing translation falls back key by key). Resolves once they can be shown.
 */
export async function loadMessageGroups(groups: readonly string[]): Promise<void> {
  const i18n = useLocalization()
  const fresh = groups.filter((group) => catalog.groups.includes(group) && !wantedGroups.has(group))
  if (fresh.length === 0) return
  for (const group of fresh) wantedGroups.add(group)
  const locales = new Set([activeLocale(i18n), choice.fallback])
  await Promise.all([...locales].map((locale) => rebuildMessages(i18n, locale)))
}

/** Loads what a route's view and layout name before they render; a route not listed gets every group. */
export function loadRouteMessages(route: Pick<RouteLocationNormalized, 'name' | 'meta'>): Promise<void> {
  const listed = typeof route.name === 'string' ? ROUTE_GROUPS[route.name] : undefined
  return loadMessageGroups(listed ? [...listed, ...LAYOUT_GROUPS[route.meta.layout ?? 'default']] : catalog.groups.filter((group) => !isGroupMember(group)))
}

export async function createLocalization(config: RuntimeI18nConfig, source?: CatalogSource): Promise<Localization> {
  catalog = source ?? (await appCatalog())
  cookieKey = config.localeCookieKey
  choice = chooseStartLocale(config, persistedValues().read(cookieKey), navigator.language)
  const i18n = createI18n({
    legacy: false,
    locale: choice.locale,
    fallbackLocale: choice.fallback,
    messages: {},
    missingWarn: false,
    fallbackWarn: false,
    pluralRules,
    // A key of a group no route listed: the group loads and the text replaces the key.
    missing: (_locale: string, key: string) => void loadMessageGroups([key.slice(0, key.indexOf('.'))]),
  }) as unknown as Localization
  instance = i18n
  wantedGroups.clear()
  settled.clear()
  brandOverrides = {}
  await loadMessageGroups(APP_GROUPS)
  persistLocale(choice.locale)
  watch(localeRef(i18n), persistLocale)
  return i18n
}

export function installLocalization(app: App, i18n: Localization): void {
  app.use(i18n)
}

/** Switches the locale once the groups shown so far have loaded in it. */
export async function switchLocale(locale: CatalogLocale): Promise<void> {
  const i18n = useLocalization()
  // The messages are in place before the switch, so no key shows while they load.
  await Promise.all([rebuildMessages(i18n, locale, locale), rebuildMessages(i18n, choice.fallback, locale)])
  localeRef(i18n).value = locale
}

/** Rebuilds the active locale's messages from its catalog and the brand's overrides. */
export async function applyBrandOverrides(overrides: Record<string, string>): Promise<void> {
  brandOverrides = { ...overrides }
  const i18n = useLocalization()
  await rebuildMessages(i18n, activeLocale(i18n))
}
