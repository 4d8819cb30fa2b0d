import { existsSync, readFileSync } from 'node:fs'
import { join } from 'node:path'
import type { Plugin } from 'vite'
import { SPLIT_GROUPS } from '../core/i18n/catalog-parts'
import { BASE_LOCALE } from '../core/i18n/locales'

const VIRTUAL = 'virtual:catalog-parts/'
// `…/locales/<locale>/<group>.<member>.json`: one top-level member of a split group.
const MEMBER_FILE = /\/locales\/([^/]+)\/([^/.]+)\.([^/.]+)\.json$/

type Tree = Record<string, unknown>

/**
 * Makes each top-level member of a split group (core/i18n/catalog-parts.ts) a catalog file of
 * its own, `locales/<locale>/<group>.<member>.json`, read from the group's file: it is compiled
 * and chunked like any other group file. `virtual:catalog-parts/<locale>` maps a locale's member
 * files as its group files are mapped (`./settings.aiProviders.json`), for its catalog module.
 */
export function catalogPartsPlugin(localesDir: string): Plugin {
  const groupFile = (locale: string, group: string) => join(localesDir, locale, `${group}.json`)
  const readGroup = (file: string): Tree => (existsSync(file) ? (JSON.parse(readFileSync(file, 'utf8')) as Tree) : {})
  const memberOf = (id: string) => {
    const match = MEMBER_FILE.exec(id)
    return match && SPLIT_GROUPS.includes(match[2]) ? { locale: match[1], group: match[2], member: match[3] } : undefined
  }

  return {
    name: 'korvane-catalog-parts',
    enforce: 'pre',
    resolveId(source) {
      if (source.startsWith(VIRTUAL)) return `\0${source}`
      const part = memberOf(source)
      return part ? join(localesDir, part.locale, `${part.group}.${part.member}.json`) : null
    },
    load(id) {
      if (id.startsWith(`\0${VIRTUAL}`)) {
        const locale = id.slice(VIRTUAL.length + 1)
        // Members are those of the English group, which every locale's group is laid over.
        const loaders = SPLIT_GROUPS.flatMap((group) =>
          Object.keys(readGroup(groupFile(BASE_LOCALE, group))).map((member) => {
            const file = JSON.stringify(join(localesDir, locale, `${group}.${member}.json`))
            return `  './${group}.${member}.json': () => import(${file}).then((module) => module.default),`
          }),
        )
        return `export default {\n${loaders.join('\n')}\n}\n`
      }
      const part = memberOf(id)
      if (!part) return null
      const file = groupFile(part.locale, part.group)
      this.addWatchFile(file)
      const tree = readGroup(file)
      // Kept under its own name, so a member is a group file like any other.
      return JSON.stringify(part.member in tree ? { [part.member]: tree[part.member] } : {})
    },
  }
}
