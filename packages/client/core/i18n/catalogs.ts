import enUS from '~/locales/en-US'
import { deepMerge, type MessageTree } from './catalog-tree'
import type { CatalogLocale } from './locales'

const translations: Record<Exclude<CatalogLocale, 'en-US'>, () => Promise<{ default: MessageTree }>> = {
  'es-ES': () => import('~/locales/es-ES'),
  'fr-FR': () => import('~/locales/fr-FR'),
  'ja-JP': () => import('~/locales/ja-JP'),
}

export const englishCatalog: MessageTree = enUS

const loaded = new Map<CatalogLocale, MessageTree>([['en-US', englishCatalog]])

/** The locale's full catalog: its translations laid over the English one. */
export async function loadCatalog(locale: CatalogLocale): Promise<MessageTree> {
  const cached = loaded.get(locale)
  if (cached) return cached
  if (locale === 'en-US') return englishCatalog
  const module = await translations[locale]()
  const catalog = deepMerge(englishCatalog, module.default)
  loaded.set(locale, catalog)
  return catalog
}
