import { computed, type ComputedRef } from 'vue'
import { THEME_COOKIE_MAX_AGE_SECONDS } from '~/core/state/constants'
import { STATE_KEYS } from '~/core/state/state-keys'
import { useSharedState } from '~/core/state/shared-state'
import { persistedValues } from '~/core/storage/persisted-values'

export const LIGHT_THEME = 'corporate'
export const DARK_THEME = 'business'
export type ThemeName = typeof LIGHT_THEME | typeof DARK_THEME

export const THEME_COOKIE = 'kor-theme'

/** Older stored names still read: "kor-dark" is dark, anything unknown is light. */
export function normalizeTheme(value: string | null | undefined): ThemeName {
  const name = (value ?? '').trim()
  return name === 'kor-dark' || name === DARK_THEME ? DARK_THEME : LIGHT_THEME
}

function storedTheme(): string | undefined {
  return persistedValues().read(THEME_COOKIE)
}

function themeState() {
  return useSharedState<ThemeName>(STATE_KEYS.APP_THEME, () => {
    const stored = storedTheme()
    return stored === undefined ? LIGHT_THEME : normalizeTheme(stored)
  })
}

export interface ThemeController {
  theme: ComputedRef<ThemeName>
  setTheme: (name: string, options?: { persist?: boolean }) => void
  toggleTheme: () => void
  initTheme: (name?: string) => void
}

export function useTheme(): ThemeController {
  const state = themeState()

  function setTheme(name: string, options: { persist?: boolean } = {}): void {
    const theme = normalizeTheme(name)
    state.value = theme
    if (options.persist ?? true) {
      persistedValues().write(THEME_COOKIE, theme, { sameSite: 'Lax', maxAgeSeconds: THEME_COOKIE_MAX_AGE_SECONDS })
    }
  }

  function initTheme(name?: string): void {
    if (name) return setTheme(name)
    const stored = storedTheme()
    if (stored !== undefined) {
      const theme = normalizeTheme(stored)
      return setTheme(theme, { persist: theme !== stored })
    }
    if (window.matchMedia?.('(prefers-color-scheme: dark)').matches) setTheme(DARK_THEME, { persist: false })
  }

  return {
    theme: computed(() => state.value),
    setTheme,
    toggleTheme: () => setTheme(state.value === DARK_THEME ? LIGHT_THEME : DARK_THEME),
    initTheme,
  }
}
