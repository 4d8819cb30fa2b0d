import { readdirSync, readFileSync } from 'node:fs'
import { join } from 'node:path'
import { CLIENT_ROOT, sourceFilesReachedFrom } from '../helpers/source-imports'

/** The message groups of the complete catalog: one en-US file each. */
export const CATALOG_GROUPS = readdirSync(join(CLIENT_ROOT, 'locales/en-US'))
  .filter((name) => name.endsWith('.json'))
  .map((name) => name.slice(0, -'.json'.length))

// The route table names every view lazily: following it would make every route need every group.
const NOT_FOLLOWED = [join(CLIENT_ROOT, 'core/router/routes.ts')]
// The group lists name every group without showing any.
const NOT_READ = [join(CLIENT_ROOT, 'core/i18n/route-message-groups.ts')]

/**
 * The catalog groups a source file and everything it imports (statically or lazily) name in
 * string literals: `'jobsPage.title'`, `` `${P}.x` `` after `const P = 'jobsPage'`, and so on.
 */
export function groupsReachedFrom(entry: string): Set<string> {
  const groups = new Set<string>()
  const literal = new RegExp(`['"\`](${CATALOG_GROUPS.join('|')})(?=[.'"\`])`, 'g')
  const files = sourceFilesReachedFrom([entry], {
    skipped: (file) => NOT_READ.includes(file),
    leaves: (file) => NOT_FOLLOWED.includes(file) || file.includes('/locales/'),
  })
  for (const file of files) {
    // Comments name keys as examples; they show nothing.
    const source = readFileSync(file, 'utf8').replace(/\/\*[\s\S]*?\*\/|^\s*\/\/.*$/gm, '')
    for (const match of source.matchAll(literal)) groups.add(match[1])
  }
  return groups
}
