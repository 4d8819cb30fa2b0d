import { isRecord, type UnknownRecord } from '~/core/records/normalizers'

export type MessageTree = UnknownRecord

/**
 * Precompiled messages are objects too (message syntax trees: type 0 with a body, written
 * `{ type, body }` or, as the build minifies them, `{ t, b }`), so a member counts as a
 * branch only when it is a record that is not a message.
 */
export function isBranch(value: unknown): value is MessageTree {
  if (!isRecord(value)) return false
  const compiled = (value.type ?? value.t) === 0 && ('body' in value || 'b' in value)
  return !compiled
}

/** Left members, with members on both sides merged and members only on the right added. */
export function deepMerge(left: MessageTree, right: MessageTree): MessageTree {
  const merged: MessageTree = { ...left }
  for (const [key, value] of Object.entries(right)) {
    const current = merged[key]
    merged[key] = isBranch(current) && isBranch(value) ? deepMerge(current, value) : value
  }
  return merged
}

export function copyTree(tree: MessageTree): MessageTree {
  const copy: MessageTree = {}
  for (const [key, value] of Object.entries(tree)) copy[key] = isBranch(value) ? copyTree(value) : value
  return copy
}

/**
 * A fresh copy of the catalog with each dotted key set to its override text.
 * Missing or non-record members along a path become empty records, so an override
 * can add keys the catalog lacks.
 */
export function applyContentOverrides(catalog: MessageTree, overrides: Record<string, string>): MessageTree {
  const result = copyTree(catalog)
  for (const [key, text] of Object.entries(overrides)) {
    const segments = key
      .split('.')
      .map((segment) => segment.trim())
      .filter(Boolean)
    const last = segments.pop()
    if (last === undefined) continue
    let node = result
    for (const segment of segments) {
      const next = node[segment]
      if (!isBranch(next)) node[segment] = {}
      node = node[segment] as MessageTree
    }
    node[last] = text
  }
  return result
}

/** Whether any message of the tree is still a plain string, not yet compiled. */
export function hasTextMessages(tree: MessageTree): boolean {
  return Object.values(tree).some((value) => typeof value === 'string' || (isBranch(value) && hasTextMessages(value)))
}
