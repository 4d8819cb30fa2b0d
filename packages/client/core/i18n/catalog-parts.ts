/**
 * Large groups whose top-level members also load one by one, as units of their own
 * (`settings.aiProviders`): a screen that names a few keys of such a group fetches those
 * members instead of the whole group. The build makes each member's file
 * (build/catalog-parts-plugin.ts); the group's own file stays for screens that name most of it.
 */
export const SPLIT_GROUPS: readonly string[] = ['automation', 'dashboard', 'resumePage', 'settings']

/** The group a catalog unit is part of: `settings` for `settings.aiProviders` and for `settings`. */
export function groupOf(unit: string): string {
  const dot = unit.indexOf('.')
  return dot < 0 ? unit : unit.slice(0, dot)
}

/** Whether a unit is one member of a split group rather than a whole group. */
export function isGroupMember(unit: string): boolean {
  return unit.includes('.')
}
