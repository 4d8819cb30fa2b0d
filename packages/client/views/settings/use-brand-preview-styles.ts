import { onBeforeUnmount, watchEffect, type Ref } from 'vue'
import { brandStyleVariables, type BrandRecord, type ThemeTokens } from '~/core/records/brand'

export const PREVIEW_STYLE_ID = 'kor-brand-preview-styles'
const PREVIEW_FONT_LINK_ID = 'kor-brand-preview-font'

function gradient(tokens: ThemeTokens): string {
  return `linear-gradient(135deg, ${tokens.base100} 0%, ${tokens.base200} 50%, ${tokens.primary} 100%)`
}

function surface(brand: BrandRecord, dark: boolean): string {
  const tokens = dark ? brand.darkTheme : brand.lightTheme
  const variables = Object.entries(brandStyleVariables(brand, dark))
    .map(([name, value]) => `${name}: ${value};`)
    .join(' ')
  return `${variables} background: ${tokens.base100}; border-color: ${tokens.base300}; color: ${tokens.baseContent}; font-family: ${brand.typography.bodyFontFamily};`
}

/** The preview's style sheet: swatch gradients and two themed surfaces from the draft. */
export function previewStyles(brand: BrandRecord): string {
  return [
    `.kor-brand-swatch-light { background: ${gradient(brand.lightTheme)}; }`,
    `.kor-brand-swatch-dark { background: ${gradient(brand.darkTheme)}; }`,
    `.kor-brand-preview-light { ${surface(brand, false)} }`,
    `.kor-brand-preview-dark { ${surface(brand, true)} }`,
  ].join('\n')
}

/** Keeps the preview's style element (and the draft's font stylesheet) in the head while mounted. */
export function useBrandPreviewStyles(draft: Ref<BrandRecord>): void {
  const style = document.createElement('style')
  style.id = PREVIEW_STYLE_ID
  document.head.append(style)
  let fontLink: HTMLLinkElement | undefined

  watchEffect(() => {
    style.textContent = previewStyles(draft.value)
    const url = draft.value.typography.fontStylesheetUrl
    if (!url) {
      fontLink?.remove()
      fontLink = undefined
      return
    }
    if (!fontLink) {
      fontLink = document.createElement('link')
      fontLink.id = PREVIEW_FONT_LINK_ID
      fontLink.rel = 'stylesheet'
      document.head.append(fontLink)
    }
    fontLink.href = url
  })

  onBeforeUnmount(() => {
    style.remove()
    fontLink?.remove()
  })
}
