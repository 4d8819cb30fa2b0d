import { watch } from 'vue'
import { brandStyleVariables } from './brand'
import { DARK_THEME, useTheme } from './theme'
import { useBrand } from './use-brand'

/** Keeps the root element's brand variables in step with the brand and the theme. */
export function installBrandStyleWriter(root: HTMLElement = document.documentElement): void {
  const brand = useBrand()
  const { theme } = useTheme()
  let written: string[] = []
  watch(
    [brand, theme],
    ([currentBrand, currentTheme]) => {
      for (const name of written) root.style.removeProperty(name)
      const variables = brandStyleVariables(currentBrand, currentTheme === DARK_THEME)
      for (const [name, value] of Object.entries(variables)) root.style.setProperty(name, value)
      written = Object.keys(variables)
    },
    { immediate: true },
  )
}
