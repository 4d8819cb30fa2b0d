import type { Translate } from '~/core/i18n/formatters'
import { optionKey } from '~/views/jobs/job-labels'

function catalogLabel(t: Translate, key: string, value: string): string {
  const label = t(key)
  return label === key ? value.trim() : label
}

/** A studio type's label; an empty type reads "Unknown type", an unlisted one as itself. */
export function studioTypeLabel(t: Translate, value: string): string {
  if (!value.trim()) return t('studiosIndex.card.unknownType')
  return catalogLabel(t, `studiosIndex.options.type.${optionKey(value)}`, value)
}

/** A studio size's label; sizes are keyed by their own text ("50-199", "N/A"). */
export function studioSizeLabel(t: Translate, value: string): string {
  if (!value.trim()) return t('studiosIndex.card.unknownSize')
  return catalogLabel(t, `studiosIndex.options.size.${value.trim()}`, value)
}

/** The upper-cased first character of the trimmed name, "?" without one. */
export function studioInitial(name: string | undefined): string {
  const first = (name ?? '').trim().charAt(0)
  return first ? first.toUpperCase() : '?'
}
