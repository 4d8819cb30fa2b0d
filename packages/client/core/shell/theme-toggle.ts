import { DARK_THEME, LIGHT_THEME, useTheme, type ThemeName } from '~/core/records/theme'

export interface ThemeSaver {
  (theme: ThemeName): Promise<unknown>
}

/**
 * The top bar's theme switch: the new theme shows at once, then is saved; only the
 * answer to the latest toggle decides, and a failed save returns to the theme
 * shown before that toggle.
 */
export function createThemeToggle(save: ThemeSaver): () => Promise<void> {
  const { theme, setTheme } = useTheme()
  let sequence = 0
  return async function toggle(): Promise<void> {
    const previous = theme.value
    const next: ThemeName = previous === DARK_THEME ? LIGHT_THEME : DARK_THEME
    if (next === previous) return
    setTheme(next, { persist: false })
    const mine = ++sequence
    let saved = true
    try {
      await save(next)
    } catch {
      saved = false
    }
    if (mine !== sequence) return
    if (saved) setTheme(next, { persist: true })
    else setTheme(previous, { persist: false })
  }
}
