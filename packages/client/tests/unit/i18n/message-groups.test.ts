import { mount } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { defineComponent, h, nextTick } from 'vue'
import { useI18n } from 'vue-i18n'
import { RouterView } from 'vue-router'
import type { MessageTree } from '~/core/i18n/catalog-tree'
import { createCatalogSource, type GroupFiles } from '~/core/i18n/catalogs'
import { applyBrandOverrides, createLocalization, switchLocale } from '~/core/i18n/localization'
import { APP_GROUPS, LAYOUT_GROUPS, ROUTE_GROUPS } from '~/core/i18n/route-message-groups'
import { createAppRouter } from '~/core/router/install'
import { routes, type LayoutName } from '~/core/router/routes'
import { CATALOG_UNITS, covers, groupsReachedFrom } from './source-message-groups'

// A small catalog: `nav` stands for the groups every screen needs, `jobsPage` for a view's,
// `settings` for a split group, one member of which (`settings.aiProviders`) the setup route names.
const FILES: Record<string, MessageTree> = {
  'en-US/settings': { aiProviders: { ollamaTipTitle: 'Tip', ollamaTipLinkLabel: 'Get it' }, brand: { title: 'Brand' } },
  'en-US/settings.aiProviders': { aiProviders: { ollamaTipTitle: 'Tip', ollamaTipLinkLabel: 'Get it' } },
  'es-ES/settings': { aiProviders: { ollamaTipTitle: 'Consejo' }, brand: { title: 'Marca' } },
  'es-ES/settings.aiProviders': { aiProviders: { ollamaTipTitle: 'Consejo' } },
  'en-US/nav': { home: 'Home' },
  'en-US/jobsPage': { title: 'Jobs', empty: 'No jobs yet' },
  'en-US/studioDetail': { title: 'Studio' },
  'es-ES/nav': { home: 'Inicio' },
  'es-ES/jobsPage': { title: 'Empleos' },
  'fr-FR/nav': { home: 'Accueil' },
  'fr-FR/jobsPage': { title: 'Emplois', empty: 'Aucune offre' },
}

/** Group files that record each fetch and can be held back until released. */
function recordingFiles() {
  const fetched: string[] = []
  const gates = new Map<string, { opened: Promise<void>; open: () => void }>()
  const files: GroupFiles = {}
  for (const [name, tree] of Object.entries(FILES)) {
    files[`../../locales/${name}.json`] = async () => {
      fetched.push(name)
      await gates.get(name)?.opened
      return tree
    }
  }
  function hold(name: string): void {
    let open = () => {}
    const opened = new Promise<void>((resolve) => (open = resolve))
    gates.set(name, { opened, open })
  }
  return { files, fetched, hold, release: (name: string) => gates.get(name)?.open() }
}

const I18N = { defaultLocale: 'en-US', fallbackLocale: 'en-US', localeCookieKey: 'kor-locale', supportedLocales: ['en-US', 'es-ES', 'fr-FR'] }

const JobsView = defineComponent(() => {
  const { t } = useI18n()
  return () => h('h1', [t('jobsPage.title'), ' · ', t('jobsPage.empty'), ' · ', t('nav.home')])
})

async function startApp(locale: string, files: GroupFiles) {
  document.cookie = `kor-locale=${locale}; path=/`
  const i18n = await createLocalization(I18N, await createCatalogSource(async (locale) => Object.fromEntries(Object.entries(files).filter(([path]) => path.split('/').at(-2) === locale))))
  const router = createAppRouter([
    // Its real group list names no group of the small catalog.
    { name: 'setup', path: '/', component: { render: () => h('p', 'setup') } },
    { name: 'jobs', path: '/jobs', component: JobsView },
  ])
  const wrapper = mount({ render: () => h(RouterView) }, { global: { plugins: [i18n, router] } })
  await router.push('/')
  return { i18n, router, wrapper }
}

describe('message groups load with the route', () => {
  beforeEach(() => history.replaceState(null, '', '/'))
  afterEach(() => (document.cookie = 'kor-locale=; path=/; max-age=0'))

  test('a view renders only once its groups have arrived, and no other locale is fetched', async () => {
    const source = recordingFiles()
    source.hold('es-ES/jobsPage')
    const { router, wrapper } = await startApp('es-ES', source.files)
    const navigation = router.push('/jobs')
    await vi.waitFor(() => expect(source.fetched).toContain('es-ES/jobsPage'))
    expect(router.currentRoute.value.name).toBe('setup')
    expect(wrapper.text()).not.toContain('jobsPage')
    source.release('es-ES/jobsPage')
    await navigation
    await nextTick()
    // The Spanish title, the English text where Spanish has none, never a key.
    expect(wrapper.text()).toBe('Empleos · No jobs yet · Inicio')
    expect(source.fetched.filter((name) => !/^(en-US|es-ES)\//.test(name))).toEqual([])
    expect(source.fetched).not.toContain('es-ES/studioDetail')
  })

  test('the brand overrides stay over groups loaded later and over a locale switch', async () => {
    const source = recordingFiles()
    const { router, wrapper } = await startApp('es-ES', source.files)
    await applyBrandOverrides({ 'nav.home': 'Portada', 'jobsPage.empty': 'Nada todavía' })
    await router.push('/jobs')
    await nextTick()
    expect(wrapper.text()).toBe('Empleos · Nada todavía · Portada')
    expect(source.fetched).not.toContain('fr-FR/nav')

    await switchLocale('fr-FR')
    await nextTick()
    expect(wrapper.text()).toBe('Emplois · Nada todavía · Portada')
    expect(source.fetched).toEqual(expect.arrayContaining(['fr-FR/nav', 'fr-FR/jobsPage']))
  })
  test('a member of a split group loads alone, and its whole group later merges with it', async () => {
    const source = recordingFiles()
    const { i18n } = await startApp('es-ES', source.files)
    const t = i18n.global.t as (key: string) => string
    expect([t('settings.aiProviders.ollamaTipTitle'), t('settings.aiProviders.ollamaTipLinkLabel')]).toEqual(['Consejo', 'Get it'])
    expect(source.fetched).toEqual(expect.arrayContaining(['en-US/settings.aiProviders', 'es-ES/settings.aiProviders']))
    expect(source.fetched).not.toContain('es-ES/settings')

    // A key of another member: the whole group loads, and the member's texts stay.
    t('settings.brand.title')
    await vi.waitFor(() => expect(t('settings.brand.title')).toBe('Marca'))
    expect(t('settings.aiProviders.ollamaTipTitle')).toBe('Consejo')
  })

  test('brand texts are read as messages; one that is not valid message syntax shows as written', async () => {
    const { i18n } = await startApp('en-US', recordingFiles().files)
    const overrides = { 'nav.home': 'Hi {name}', 'jobsPage.empty': 'Write to help@korvane.app', 'jobsPage.title': 'Jobs } here' }
    await applyBrandOverrides(overrides)
    const t = i18n.global.t as (key: string, named?: Record<string, unknown>) => string
    expect([t('nav.home', { name: 'Ana' }), t('jobsPage.empty'), t('jobsPage.title')]).toEqual([
      'Hi Ana',
      'Write to help@korvane.app',
      'Jobs } here',
    ])
  })
})

describe('the group lists cover what each screen names', () => {
  const known = new Set(CATALOG_UNITS)
  const listed = [...APP_GROUPS, ...Object.values(LAYOUT_GROUPS).flat(), ...Object.values(ROUTE_GROUPS).flat()]
  // Each layout's groups load with the routes shown in it, not with the frame.
  const LAYOUT_FILES: Record<LayoutName, string> = {
    default: 'core/shell/layouts/DefaultLayout.vue',
    'auth-shell': 'core/shell/layouts/AuthShellLayout.vue',
  }
  const beyondFrame = (groups: Set<string>) => [...groups].filter((group) => !covers(APP_GROUPS, group))

  test('every listed group is a catalog group', () => {
    expect(listed.filter((group) => !known.has(group))).toEqual([])
  })

  test('the application frame names only groups it loads at start', () => {
    expect(beyondFrame(groupsReachedFrom('core/main.ts', Object.values(LAYOUT_FILES)))).toEqual([])
  })

  test.each(Object.entries(LAYOUT_FILES))('the %s layout lists every group it names', (layout, file) => {
    expect(beyondFrame(groupsReachedFrom(file)).filter((group) => !covers(LAYOUT_GROUPS[layout as LayoutName], group))).toEqual([])
  })

  const viewRoutes = routes.filter((route) => route.component).map((route) => [String(route.name), route] as const)
  test.each(viewRoutes)('route %s lists every group its view names', (name, route) => {
    const file = /import\w*\(["']\/?([^"']+)["']\)/.exec(String(route.component))?.[1]
    expect(file, `route ${name} loads no view file`).toBeDefined()
    const layoutGroups = LAYOUT_GROUPS[route.meta?.layout ?? 'default']
    const needed = beyondFrame(groupsReachedFrom(file!)).filter((group) => !covers(layoutGroups, group))
    expect(needed.filter((group) => !covers(ROUTE_GROUPS[name] ?? [], group))).toEqual([])
  })
})
