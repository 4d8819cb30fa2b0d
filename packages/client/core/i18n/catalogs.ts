import { deepMerge, type MessageTree } from './catalog-tree'
import { BASE_LOCALE, type CatalogLocale } from './locales'

/** Group files by path (`…/<locale>/<group>.json`), each loaded on demand. */
export type GroupFiles = Record<string, () => Promise<MessageTree>>

export interface CatalogSource {
  /** Every unit of the complete (en-US) catalog: each group, and each member of a split group. */
  groups: readonly string[]
  /** One unit of a locale: its translations laid over the English unit, key by key. */
  loadGroup: (locale: CatalogLocale, group: string) => Promise<MessageTree>
}

/** Loads one locale's catalog module: its group files, by path. */
export type CatalogLoader = (locale: CatalogLocale) => Promise<GroupFiles>

function groupName(path: string): string {
  return path.slice(path.lastIndexOf('/') + 1, -'.json'.length)
}

/** A catalog source over each locale's group files; resolves once the English groups are known. */
export async function createCatalogSource(loadCatalog: CatalogLoader): Promise<CatalogSource> {
  const catalogs = new Map<CatalogLocale, Promise<Map<string, () => Promise<MessageTree>>>>()
  function groupFiles(locale: CatalogLocale) {
    let pending = catalogs.get(locale)
    if (!pending) {
      pending = loadCatalog(locale).then((files) => new Map(Object.entries(files).map(([path, load]) => [groupName(path), load])))
      // A failed fetch (a new build replaced the chunk, say) is tried again next time.
      pending.catch(() => catalogs.delete(locale))
      catalogs.set(locale, pending)
    }
    return pending
  }
  const loadFile = async (locale: CatalogLocale, group: string) => (await (await groupFiles(locale)).get(group)?.()) ?? {}

  const loaded = new Map<string, Promise<MessageTree>>()
  function loadGroup(locale: CatalogLocale, group: string): Promise<MessageTree> {
    const key = `${locale}/${group}`
    let pending = loaded.get(key)
    if (!pending) {
      pending =
        locale === BASE_LOCALE
          ? loadFile(locale, group)
          : Promise.all([loadFile(BASE_LOCALE, group), loadFile(locale, group)]).then(([english, translated]) => deepMerge(english, translated))
      pending.catch(() => loaded.delete(key))
      loaded.set(key, pending)
    }
    return pending
  }

  return { groups: [...(await groupFiles(BASE_LOCALE)).keys()], loadGroup }
}

// Each locale's catalog module maps its group files (`en-US/jobsPage.json` is group `jobsPage`),
// each group its own chunk. The entry page preloads the base locale's module; a screen fetches
// only the groups it names, in its own locale.
const catalogModules = import.meta.glob<GroupFiles>('../../locales/*/index.ts', { import: 'default' })
let appSource: Promise<CatalogSource> | undefined

/** The application's catalogs. */
export function appCatalog(): Promise<CatalogSource> {
  appSource ??= createCatalogSource(async (locale) => (await catalogModules[`../../locales/${locale}/index.ts`]?.()) ?? {})
  // A failed start is tried again by the next caller.
  appSource.catch(() => (appSource = undefined))
  return appSource
}
