// The shell and a view inside it: two components, as in the application.
/* eslint-disable vue/one-component-per-file */
import { mount } from '@vue/test-utils'
import { beforeEach, describe, expect, test } from 'vitest'
import { defineComponent, h, nextTick, ref } from 'vue'
import { useHead, type HeadEntry } from '~/core/shell/document-head'

const brand = ref('Korvane')
const fontUrl = ref<string | undefined>('data:text/css,.a{}')
const viewShown = ref(true)

// The application's entry, and a view's mounted inside it, as the shell and a view write them.
const View = defineComponent({
  setup() {
    useHead({ title: () => 'Jobs', meta: () => [{ key: 'description', name: 'description', content: 'Every open role' }] })
    return () => h('p')
  },
})
const appEntry: HeadEntry = {
  titleTemplate: (title) => (title ? `${title} | ${brand.value}` : brand.value),
  htmlAttrs: { 'data-theme': () => 'business' },
  meta: () => [{ key: 'description', name: 'description', content: `${brand.value} for game jobs` }],
  link: () => (fontUrl.value ? [{ key: 'brand-font', rel: 'stylesheet', href: fontUrl.value }] : []),
}
const App = defineComponent({
  setup() {
    useHead(appEntry)
    return () => h('div', viewShown.value ? [h(View)] : [])
  },
})

const descriptions = () => [...document.head.querySelectorAll('meta[name="description"]')].map((meta) => meta.getAttribute('content'))
const stylesheets = () => [...document.head.querySelectorAll('link[rel="stylesheet"]')].map((link) => link.getAttribute('href'))

beforeEach(() => {
  // The entry page as built: its own description and the application's stylesheet.
  document.head.innerHTML = '<title>Start</title><meta name="description" content="From the page"><link rel="stylesheet" href="data:text/css,.app{}">'
  brand.value = 'Korvane'
  fontUrl.value = 'data:text/css,.a{}'
  viewShown.value = true
})

describe('the document head', () => {
  test('the view mounted last wins, and what it set gives way when it unmounts', async () => {
    const wrapper = mount(App)
    await nextTick()
    expect(document.title).toBe('Jobs | Korvane')
    expect(descriptions()).toEqual(['Every open role'])
    expect(document.documentElement.getAttribute('data-theme')).toBe('business')

    viewShown.value = false
    await nextTick()
    await nextTick()
    expect(document.title).toBe('Korvane')
    expect(descriptions()).toEqual(['Korvane for game jobs'])
    wrapper.unmount()
  })

  test('follows its sources, adds and removes its own tags, and leaves the page its stylesheet', async () => {
    const wrapper = mount(App)
    await nextTick()
    expect(stylesheets()).toEqual(['data:text/css,.app{}', 'data:text/css,.a{}'])

    brand.value = 'Studio Hire'
    fontUrl.value = 'data:text/css,.b{}'
    await nextTick()
    expect(document.title).toBe('Jobs | Studio Hire')
    expect(stylesheets()).toEqual(['data:text/css,.app{}', 'data:text/css,.b{}'])

    fontUrl.value = undefined
    await nextTick()
    expect(stylesheets()).toEqual(['data:text/css,.app{}'])
    wrapper.unmount()
  })
})
