import { readdirSync, readFileSync } from 'node:fs'
import { join } from 'node:path'
import { groupOf, SPLIT_GROUPS } from '~/core/i18n/catalog-parts'
import { CLIENT_ROOT, sourceFilesReachedFrom } from '../helpers/source-imports'

/** The message groups of the complete catalog: one en-US file each. */
export const CATALOG_GROUPS = readdirSync(join(CLIENT_ROOT, 'locales/en-US'))
  .filter((name) => name.endsWith('.json'))
  .map((name) => name.slice(0, -'.json'.length))

const membersOf = (group: string) => Object.keys(JSON.parse(readFileSync(join(CLIENT_ROOT, `locales/en-US/${group}.json`), 'utf8')) as object)

/** What loads on its own: each group, and each top-level member of a split group (`settings.aiProviders`). */
export const CATALOG_UNITS = [...CATALOG_GROUPS, ...SPLIT_GROUPS.flatMap((group) => membersOf(group).map((member) => `${group}.${member}`))]

/** Whether a list of units loads `unit`: it names the unit or, for a member, its whole group. */
export function covers(list: readonly string[], unit: string): boolean {
  return list.includes(unit) || list.includes(groupOf(unit))
}

// The route table names every view lazily: following it would make every route need every group.
const NOT_FOLLOWED = [join(CLIENT_ROOT, 'core/router/routes.ts')]
// The group lists name every group without showing any.
const NOT_READ = [join(CLIENT_ROOT, 'core/i18n/route-message-groups.ts')]

/**
 * The catalog units a source file and everything it imports (statically or lazily) name: in
 * keys (`'jobsPage.title'`; `'settings.aiProviders.title'` names the member `settings.aiProviders`
 * of a split group) and in the constants keys are built from (`const P = 'jobsPage'`, then
 * `` `${P}.x` ``, which names the whole group). A group's name alone is no key: route names and
 * record fields share names with groups (`'settings'`, `'automation'`) and show nothing.
 * Files in `notFollowed` (relative to the package root) are read but their imports are not.
 */
export function groupsReachedFrom(entry: string, notFollowed: readonly string[] = []): Set<string> {
  const leaves = [...NOT_FOLLOWED, ...notFollowed.map((file) => join(CLIENT_ROOT, file))]
  const groups = new Set<string>()
  const names = CATALOG_GROUPS.join('|')
  const units = new Set(CATALOG_UNITS)
  const literal = new RegExp(`['"\`](${names})\\.(\\w+)?|const\\s+\\w+\\s*=\\s*['"\`](${names})['"\`]`, 'g')
  const files = sourceFilesReachedFrom([entry], {
    skipped: (file) => NOT_READ.includes(file),
    leaves: (file) => leaves.includes(file) || file.includes('/locales/'),
  })
  for (const file of files) {
    // Comments name keys as examples; they show nothing.
    const source = readFileSync(file, 'utf8').replace(/\/\*[\s\S]*?\*\/|^\s*\/\/.*$/gm, '')
    for (const [, keyGroup, member, constantGroup] of source.matchAll(literal)) {
      const named = keyGroup ?? constantGroup
      const unit = `${named}.${member}`
      groups.add(member && units.has(unit) ? unit : named)
    }
  }
  return groups
}
