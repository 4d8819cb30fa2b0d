import { computed } from 'vue'
import { useI18n } from 'vue-i18n'
import { useTheme } from '~/core/records/theme'
import { useBrand } from '~/core/records/use-brand'
import { useHead, type HeadTag } from './document-head'

/** Keeps title, icons, descriptions and the theme attribute in step with brand and theme. */
export function useDocumentHead(): void {
  const { t } = useI18n()
  const brand = useBrand()
  const { theme } = useTheme()
  const brandTitle = computed(() => t('meta.title', { brand: brand.value.name }))

  useHead({
    titleTemplate: (title?: string) => (title ? `${title} | ${brand.value.name}` : brand.value.name),
    htmlAttrs: { 'data-theme': theme },
    link: (): HeadTag[] => [
      { key: 'icon', rel: 'icon', type: 'image/svg+xml', href: brand.value.faviconPath },
      { key: 'alternate-icon', rel: 'alternate icon', type: 'image/svg+xml', href: brand.value.faviconPath },
      ...(brand.value.typography.fontStylesheetUrl
        ? [{ key: 'brand-font', rel: 'stylesheet', href: brand.value.typography.fontStylesheetUrl }]
        : []),
    ],
    meta: (): HeadTag[] => [
      { key: 'description', name: 'description', content: brand.value.content.defaultDescription },
      { key: 'og:title', property: 'og:title', content: brandTitle.value },
      { key: 'og:description', property: 'og:description', content: t('meta.description') },
      { key: 'application-name', name: 'application-name', content: brand.value.content.defaultTitle || brandTitle.value },
    ],
  })
}

/** A view's title and, when it has one, its description. */
export function useViewHead(title: () => string, description?: () => string): void {
  useHead({
    title,
    meta: () => (description ? [{ key: 'description', name: 'description', content: description() }] : []),
  })
}
