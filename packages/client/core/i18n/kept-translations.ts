import { useI18n } from 'vue-i18n'

/** vue-i18n's `t` with named values and a plural count. */
export type PluralTranslate = (key: string, named?: Record<string, unknown>, plural?: number) => string

// Texts kept per language before the memory starts afresh: far more than one page draws.
const KEPT_TEXTS = 2000

/**
 * `t` for texts drawn over and over, such as a board's cards on every keystroke: each text (a
 * key with its values) is made once per language, then read from memory. The language is read
 * on every call, so a change of language still draws the texts again. A key without a message
 * (its catalog part not loaded yet) is not kept, so the message shows once it is there.
 */
export function keptTranslate(t: PluralTranslate, currentLocale: () => string, limit = KEPT_TEXTS): PluralTranslate {
  let kept = new Map<string, string>()
  let keptFor: string | undefined
  return (key, named, plural) => {
    const locale = currentLocale()
    if (locale !== keptFor) {
      kept = new Map()
      keptFor = locale
    }
    const id = named ? `${key}\u0000${JSON.stringify(named)}\u0000${plural ?? ''}` : key
    let text = kept.get(id)
    if (text === undefined) {
      text = named ? (plural === undefined ? t(key, named) : t(key, named, plural)) : t(key)
      if (text !== key) {
        if (kept.size >= limit) kept = new Map()
        kept.set(id, text)
      }
    }
    return text
  }
}

/** `keptTranslate` over the component's `t`. */
export function useKeptTranslate(): PluralTranslate {
  const { t, locale } = useI18n()
  return keptTranslate(t, () => locale.value)
}
