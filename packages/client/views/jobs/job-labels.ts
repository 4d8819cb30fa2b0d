import { computed, type ComputedRef } from 'vue'
import { useI18n } from 'vue-i18n'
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

// The board draws the same few dozen labels on every keystroke; each is looked up once.
function remembered(label: (value?: string) => string): (value?: string) => string {
  const known = new Map<string | undefined, string>()
  return (value) => {
    let text = known.get(value)
    if (text === undefined) {
      text = label(value)
      known.set(value, text)
    }
    return text
  }
}

/** Option labels of the jobs board and the job detail, for one locale (make new ones when it changes). */
export function jobLabels(t: Translate): JobLabels {
  return {
    experience: remembered((value) => labelFrom(t, 'jobsPage.options.experience', value, 'jobsPage.options.experience.all')),
    studioType: remembered((value) => labelFrom(t, 'studiosIndex.options.type', value, 'jobsPage.options.studioTypeAll')),
    platform: remembered((value) => labelFrom(t, 'jobsPage.options.platform', value, 'jobsPage.options.platform.all')),
    genre: remembered((value) => labelFrom(t, 'jobsPage.options.genre', value, 'jobsPage.options.genre.all')),
  }
}

/** The labels of the current locale; built again when the language changes. */
export function useJobLabels(): ComputedRef<JobLabels> {
  const { t, locale } = useI18n()
  return computed(() => {
    // Read so that a change of language makes fresh (un-remembered) labels.
    void locale.value
    return jobLabels(t)
  })
}
