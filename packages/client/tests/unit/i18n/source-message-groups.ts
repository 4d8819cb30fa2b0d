import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs'
import { dirname, join, resolve } from 'node:path'

/** The client package root. */
export const CLIENT_ROOT = resolve(import.meta.dirname, '../../..')

/** The message groups of the complete catalog: one en-US file each. */
export const CATALOG_GROUPS = readdirSync(join(CLIENT_ROOT, 'locales/en-US'))
  .filter((name) => name.endsWith('.json'))
  .map((name) => name.slice(0, -'.json'.length))

const SPECIFIER = /(?:from\s+|import\s*\(\s*|import\s+)['"]([^'"]+)['"]/g
// The route table names every view lazily: following it would make every route need every group.
const NOT_FOLLOWED = [join(CLIENT_ROOT, 'core/router/routes.ts')]
// The group lists name every group without showing any.
const NOT_READ = [join(CLIENT_ROOT, 'core/i18n/route-message-groups.ts')]

function resolveSpecifier(from: string, specifier: string): string | undefined {
  let base: string
  if (specifier.startsWith('~/')) base = join(CLIENT_ROOT, specifier.slice(2))
  else if (specifier.startsWith('.')) base = resolve(dirname(from), specifier)
  else return undefined
  for (const candidate of [base, `${base}.ts`, `${base}.vue`, join(base, 'index.ts')]) {
    if (existsSync(candidate) && statSync(candidate).isFile()) return candidate
  }
  return undefined
}

/**
 * The catalog groups a source file and everything it imports (statically or lazily) name in
 * string literals: `'jobsPage.title'`, `` `${P}.x` `` after `const P = 'jobsPage'`, and so on.
 */
export function groupsReachedFrom(entry: string): Set<string> {
  const groups = new Set<string>()
  const literal = new RegExp(`['"\`](${CATALOG_GROUPS.join('|')})(?=[.'"\`])`, 'g')
  const seen = new Set<string>()
  const pending = [resolve(CLIENT_ROOT, entry)]
  while (pending.length) {
    const file = pending.pop()!
    if (seen.has(file) || NOT_READ.includes(file)) continue
    seen.add(file)
    // Comments name keys as examples; they show nothing.
    const source = readFileSync(file, 'utf8').replace(/\/\*[\s\S]*?\*\/|^\s*\/\/.*$/gm, '')
    for (const match of source.matchAll(literal)) groups.add(match[1])
    if (NOT_FOLLOWED.includes(file) || file.includes('/locales/')) continue
    for (const match of source.matchAll(SPECIFIER)) {
      const target = resolveSpecifier(file, match[1])
      if (target && /\.(ts|vue)$/.test(target)) pending.push(target)
    }
  }
  return groups
}
