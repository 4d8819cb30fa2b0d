import { existsSync, readFileSync, statSync } from 'node:fs'
import { dirname, join, resolve } from 'node:path'

/** The client package root. */
export const CLIENT_ROOT = resolve(import.meta.dirname, '../../..')

const SPECIFIER = /(?:from\s+|import\s*\(\s*|import\s+)['"]([^'"]+)['"]/g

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

export interface ImportWalk {
  /** Files reached but not followed further. */
  leaves?: (file: string) => boolean
  /** Files left out altogether. */
  skipped?: (file: string) => boolean
}

/**
 * The client's source files (`.ts`, `.vue`, absolute paths) that the entries (relative to the
 * package root) import, statically or lazily, directly or through other files: the entries included.
 */
export function sourceFilesReachedFrom(entries: string[], walk: ImportWalk = {}): string[] {
  const seen = new Set<string>()
  const pending = entries.map((entry) => resolve(CLIENT_ROOT, entry))
  while (pending.length) {
    const file = pending.pop()!
    if (seen.has(file) || walk.skipped?.(file)) continue
    seen.add(file)
    if (walk.leaves?.(file)) continue
    for (const match of readFileSync(file, 'utf8').matchAll(SPECIFIER)) {
      const target = resolveSpecifier(file, match[1])
      if (target && /\.(ts|vue)$/.test(target)) pending.push(target)
    }
  }
  return [...seen]
}
