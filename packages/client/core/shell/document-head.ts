import { effectScope, onScopeDispose, shallowReactive, toValue, watchEffect, type MaybeRefOrGetter } from 'vue'

/** A `<meta>` or `<link>` of the head: its attributes, and the key that finds it again. */
export interface HeadTag {
  key: string
  [attribute: string]: string
}

/** What one component shows in the document head while it is mounted. */
export interface HeadEntry {
  title?: MaybeRefOrGetter<string | undefined>
  titleTemplate?: (title?: string) => string
  htmlAttrs?: Record<string, MaybeRefOrGetter<string>>
  meta?: MaybeRefOrGetter<readonly HeadTag[]>
  link?: MaybeRefOrGetter<readonly HeadTag[]>
}

type TagKind = 'meta' | 'link'

const KEY_ATTRIBUTE = 'data-head-key'
const entries = shallowReactive<HeadEntry[]>([])
let rendering = false

/**
 * Shows `entry` in the head until the calling component unmounts. Entries stack: where two set
 * the same field, attribute or tag key, the one mounted later wins.
 */
export function useHead(entry: HeadEntry): void {
  entries.push(entry)
  onScopeDispose(() => entries.splice(entries.indexOf(entry), 1))
  if (!rendering) {
    rendering = true
    // The head outlives the component that first writes to it.
    effectScope(true).run(() => watchEffect(render))
  }
}

function render(): void {
  let title: string | undefined
  let template: ((title?: string) => string) | undefined
  const attributes = new Map<string, string>()
  const tags = new Map<string, { kind: TagKind; tag: HeadTag }>()
  for (const entry of entries) {
    title = toValue(entry.title) ?? title
    template = entry.titleTemplate ?? template
    for (const [name, value] of Object.entries(entry.htmlAttrs ?? {})) attributes.set(name, toValue(value))
    for (const kind of ['meta', 'link'] as const) {
      for (const tag of toValue(entry[kind]) ?? []) tags.set(`${kind}:${tag.key}`, { kind, tag })
    }
  }
  const shownTitle = template ? template(title) : title
  if (shownTitle !== undefined && document.title !== shownTitle) document.title = shownTitle
  for (const [name, value] of attributes) document.documentElement.setAttribute(name, value)
  patchTags(tags)
}

function patchTags(wanted: Map<string, { kind: TagKind; tag: HeadTag }>): void {
  const managed = new Map([...document.head.querySelectorAll(`[${KEY_ATTRIBUTE}]`)].map((element) => [element.getAttribute(KEY_ATTRIBUTE)!, element]))
  for (const [key, { kind, tag }] of wanted) {
    const element = managed.get(key) ?? pageTag(kind, tag) ?? document.head.appendChild(document.createElement(kind))
    managed.delete(key)
    element.setAttribute(KEY_ATTRIBUTE, key)
    for (const name of element.getAttributeNames()) {
      if (name !== KEY_ATTRIBUTE && (name === 'key' || !(name in tag))) element.removeAttribute(name)
    }
    for (const [name, value] of Object.entries(tag)) {
      if (name !== 'key' && element.getAttribute(name) !== value) element.setAttribute(name, value)
    }
  }
  for (const element of managed.values()) element.remove()
}

/** The entry page's own tag for the same thing (its description, its icon), taken over rather than doubled. */
function pageTag(kind: TagKind, tag: HeadTag): Element | undefined {
  const identity = kind === 'meta' ? (['name', 'property'] as const).find((name) => tag[name]) : tag.rel?.includes('icon') ? 'rel' : undefined
  if (!identity) return undefined
  const found = document.head.querySelector(`${kind}[${identity}="${CSS.escape(tag[identity]!)}"]:not([${KEY_ATTRIBUTE}])`)
  return found ?? undefined
}
