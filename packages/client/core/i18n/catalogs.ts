import { deepMerge, type MessageTree } from './catalog-tree'
import { BASE_LOCALE, type CatalogLocale } from './locales'

/** Group files by path (`…/<locale>/<group>.json`), each loaded on demand. */
export type GroupFiles = Record<string, () => Promise<MessageTree>>

export interface CatalogSource {
  /** Every group of the complete (en-US) catalog. */
  groups: readonly string[]
  /** One group of a locale: its translations laid over the English group, key by key. */
  loadGroup: (locale: CatalogLocale, group: string) => Promise<MessageTree>
}

export function createCatalogSource(files: GroupFiles): CatalogSource {
  const loaders = new Map<string, () => Promise<MessageTree>>()
  for (const [path, load] of Object.entries(files)) {
    const [locale, file] = path.split('/').slice(-2)
    loaders.set(`${locale}/${file.slice(0, -'.json'.length)}`, load)
  }
  const loaded = new Map<string, Promise<MessageTree>>()
  const loadFile = (locale: CatalogLocale, group: string) => loaders.get(`${locale}/${group}`)?.() ?? Promise.resolve({})

  function loadGroup(locale: CatalogLocale, group: string): Promise<MessageTree> {
    const key = `${locale}/${group}`
    let pending = loaded.get(key)
    if (!pending) {
      pending =
        locale === BASE_LOCALE
          ? loadFile(locale, group)
          : Promise.all([loadFile(BASE_LOCALE, group), loadFile(locale, group)]).then(([english, translated]) => deepMerge(english, translated))
      // A failed fetch (a new build replaced the chunk, say) is tried again next time.
      pending.catch(() => loaded.delete(key))
      loaded.set(key, pending)
    }
    return pending
  }

  const groups = [...loaders.keys()].filter((key) => key.startsWith(`${BASE_LOCALE}/`)).map((key) => key.slice(BASE_LOCALE.length + 1))
  return { groups, loadGroup }
}

// Each locale's catalog is a folder of group files (`en-US/jobsPage.json` is group `jobsPage`),
// each its own chunk: a screen fetches the groups it names in its own locale, nothing more.
export const appCatalog = createCatalogSource(import.meta.glob<MessageTree>('../../locales/*/*.json', { import: 'default' }))
