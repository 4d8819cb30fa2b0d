import { mount, type ComponentMountingOptions } from '@vue/test-utils'
import type { Component } from 'vue'
import { createI18n } from 'vue-i18n'
import { createMemoryHistory, createRouter } from 'vue-router'
import type { MessageTree } from '~/core/i18n/catalog-tree'

/** The complete English catalog, every group at once (`…/jobsPage.json` is group `jobsPage`). */
const englishCatalog = Object.fromEntries(
  Object.entries(import.meta.glob<MessageTree>('~/locales/en-US/*.json', { eager: true, import: 'default' })).map(([path, group]) => [
    path.slice(path.lastIndexOf('/') + 1, -'.json'.length),
    group,
  ]),
)

export function testI18n() {
  return createI18n({ legacy: false, locale: 'en-US', messages: { 'en-US': englishCatalog as never }, missingWarn: false, fallbackWarn: false })
}

/** The English translate function, for code that takes one. */
export function englishTranslate(): (key: string, named?: Record<string, unknown>) => string {
  const { t } = testI18n().global as unknown as { t: (key: string, named?: Record<string, unknown>) => string }
  return t
}

export function testRouter() {
  return createRouter({ history: createMemoryHistory(), routes: [{ path: '/:any(.*)*', component: { template: '<div />' } }] })
}

/** Mounts with the English catalog and an in-memory router, attached to the document so focus works. */
export function mountWithApp<C extends Component>(component: C, options: ComponentMountingOptions<C> = {}) {
  const host = document.createElement('div')
  document.body.appendChild(host)
  return mount(component, {
    attachTo: host,
    ...options,
    global: { plugins: [testI18n(), testRouter()], ...(options.global ?? {}) },
  } as ComponentMountingOptions<C>)
}
