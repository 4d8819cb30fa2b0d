import type { Translate } from '~/core/i18n/formatters'

/** The select value that means "no filter". */
export const ALL_OPTION = 'all'

/** Catalog key of a value: lower camel case of its words ("Battle Royale" → battleRoyale, "VR/AR" → vrAr). */
export function optionKey(value: string): string {
  const words = value.split(/[^A-Za-z0-9]+/).filter(Boolean)
  return words
    .map((word, index) => {
      const lower = /^[A-Z0-9]+$/.test(word) ? word.toLowerCase() : word.charAt(0).toLowerCase() + word.slice(1)
      return index === 0 ? lower : lower.charAt(0).toUpperCase() + lower.slice(1)
    })
    .join('')
}

function labelFrom(t: Translate, group: string, value: string | undefined, allKey?: string): string {
  if (!value) return ''
  if (value === ALL_OPTION && allKey) return t(allKey)
  const key = `${group}.${optionKey(value)}`
  const label = t(key)
  // A value without a catalog entry reads as itself.
  return label === key ? value.trim() : label
}

export interface JobLabels {
  experience: (value?: string) => string
  studioType: (value?: string) => string
  platform: (value?: string) => string
  genre: (value?: string) => string
}

/** Option labels of the jobs board and the job detail, in the current locale. */
export function jobLabels(t: Translate): JobLabels {
  return {
    experience: (value) => labelFrom(t, 'jobsPage.options.experience', value, 'jobsPage.options.experience.all'),
    studioType: (value) => labelFrom(t, 'studiosIndex.options.type', value, 'jobsPage.options.studioTypeAll'),
    platform: (value) => labelFrom(t, 'jobsPage.options.platform', value, 'jobsPage.options.platform.all'),
    genre: (value) => labelFrom(t, 'jobsPage.options.genre', value, 'jobsPage.options.genre.all'),
  }
}
