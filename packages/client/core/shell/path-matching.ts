import { PRIMARY_ITEMS, type NavItem } from './navigation'

/** Query and fragment dropped, one leading slash, no repeated or trailing slashes. */
export function normalizePath(path: string): string {
  const bare = path.split(/[?#]/)[0] ?? ''
  const collapsed = `/${bare}`.replace(/\/+/g, '/')
  const trimmed = collapsed.length > 1 ? collapsed.replace(/\/$/, '') : collapsed
  return trimmed || '/'
}

function segments(path: string): string[] {
  return path.split('/').filter(Boolean)
}

function isParameter(segment: string): boolean {
  return segment.startsWith(':') || (segment.startsWith('[') && segment.endsWith(']'))
}

/** True when the path is the item's target or lies below it. */
export function matchesItemPath(path: string, to: string): boolean {
  const current = normalizePath(path)
  const target = normalizePath(to)
  if (current === target) return true
  if (target === '/') return false
  const currentSegments = segments(current)
  const targetSegments = segments(target)
  if (currentSegments.length < targetSegments.length) return false
  return targetSegments.every((segment, index) => isParameter(segment) || segment === currentSegments[index])
}

function underPrefix(path: string, prefix: string): boolean {
  const current = normalizePath(path)
  const base = normalizePath(prefix)
  if (base === '/') return current === '/'
  return current === base || current.startsWith(`${base}/`)
}

export function isDockItemActive(path: string, item: NavItem): boolean {
  return matchesItemPath(path, item.to) || (item.dockMatchPrefixes ?? []).some((prefix) => underPrefix(path, prefix))
}

/** The breadcrumb's label key: the matching sidebar item with the longest target. */
export function breadcrumbLabelKey(path: string): string {
  if (normalizePath(path) === '/') return 'nav.dashboard'
  const matches = PRIMARY_ITEMS.filter((item) => item.includeInSidebar && matchesItemPath(path, item.to))
  const best = matches.sort((a, b) => b.to.length - a.to.length)[0]
  return best?.labelKey ?? 'nav.breadcrumbUnknown'
}
