/// <reference types="vite/client" />
/// <reference types="@intlify/unplugin-vue-i18n/messages" />

declare module '*.vue' {
  import type { DefineComponent } from 'vue'
  const component: DefineComponent<object, object, unknown>
  export default component
}

declare module '@intlify/message-compiler/dist/message-compiler.esm-browser.js' {
  export * from '@intlify/message-compiler'
}

declare module 'virtual:catalog-parts/*' {
  const members: import('~/core/i18n/catalogs').GroupFiles
  export default members
}
