import { useI18n } from 'vue-i18n'
import type { Translate } from './formatters'

// Texts kept per language before the memory starts afresh: far more than one page draws.
const KEPT_TEXTS = 2000

/**
 * `t` for texts drawn over and over, such as a board's cards on every keystroke: each text (a
 * key with its values) is made once per language, then read from memory. The language is read
 * on every call, so a change of language still draws the texts again. A key without a message
 * (its catalog part not loaded yet) is not kept, so the message shows once it is there.
 */
export function keptTranslate(t: Translate, currentLocale: () => string, limit = KEPT_TEXTS): Translate {
  let kept = new Map<string, string>()
  let keptFor: string | undefined
  return (key, named) => {
    const locale = currentLocale()
    if (locale !== keptFor) {
      kept = new Map()
      keptFor = locale
    }
    const id = named ? `${key}\u0000${JSON.stringify(named)}` : key
    let text = kept.get(id)
    if (text === undefined) {
      text = named ? t(key, named) : t(key)
      if (text !== key) {
        if (kept.size >= limit) kept = new Map()
        kept.set(id, text)
      }
    }
    return text
  }
}

/** `keptTranslate` over the component's `t`. */
export function useKeptTranslate(): Translate {
  const { t, locale } = useI18n()
  return keptTranslate(t, () => locale.value)
}
