import { fileURLToPath, URL } from 'node:url'
import VueI18nPlugin from '@intlify/unplugin-vue-i18n/vite'
import tailwindcss from '@tailwindcss/vite'
import vue from '@vitejs/plugin-vue'
import { visualizer } from 'rollup-plugin-visualizer'
import { defineConfig } from 'vitest/config'
import { catalogPartsPlugin } from './build/catalog-parts-plugin'
import { devRuntimeConfigPlugin } from './build/dev-runtime-config-plugin'
import { entryPagePlugin } from './build/entry-page-plugin'

const serverPort = Number(process.env.PORT ?? 3000)
const clientPort = Number(process.env.CLIENT_PORT ?? 3001)

export default defineConfig({
  base: '/',
  define: {
    // Every component here, and every library component the app mounts, is written with setup();
    // without the options API Vue's runtime is smaller.
    __VUE_OPTIONS_API__: 'false',
  },
  resolve: { alias: { '~': fileURLToPath(new URL('.', import.meta.url)) } },
  plugins: [
    vue(),
    tailwindcss(),
    catalogPartsPlugin(fileURLToPath(new URL('./locales', import.meta.url))),
    VueI18nPlugin({
      include: [fileURLToPath(new URL('./locales/**/*.json', import.meta.url))],
      // The catalogs are compiled here, so vue-i18n's compiler is dropped; the brand's text overrides,
      // which arrive at run time, are compiled by a chunk of their own (core/i18n/text-messages.ts).
      runtimeOnly: false,
      compositionOnly: true,
      fullInstall: false,
      strictMessage: true,
      dropMessageCompiler: true,
    }),
    entryPagePlugin(),
    devRuntimeConfigPlugin(),
    // KOR_BUNDLE_REPORT=1 writes what each chunk is made of (bytes per module, Brotli too) to dist-report/.
    process.env.KOR_BUNDLE_REPORT === '1' && visualizer({ filename: 'dist-report/bundle.json', template: 'raw-data', brotliSize: true }),
  ],
  build: {
    outDir: 'dist',
    assetsDir: 'assets',
    emptyOutDir: true,
    target: 'es2022',
    // Every engine the client runs in (Chromium, WebKitGTK) knows modulepreload.
    modulePreload: { polyfill: false },
    // Terser's second pass folds what esbuild's one pass leaves: about 6 % less over the wire.
    minify: 'terser',
    terserOptions: { compress: { passes: 2 } },
    rollupOptions: {
      output: {
        // Message chunks carry their locale (`es-ES.jobsPage-….js`, a group's member
        // `es-ES.settings.aiProviders-….js`, the catalog module `es-ES-….js`),
        // so what a screen fetched in which locale shows in the network log.
        chunkFileNames: (chunk) => {
          const message = /\/locales\/([^/]+)\/(?:([^/]+)\.json|index\.ts)$/.exec(chunk.facadeModuleId ?? '')
          if (!message) return 'assets/[name]-[hash].js'
          return message[2] ? `assets/${message[1]}.${message[2]}-[hash].js` : `assets/${message[1]}-[hash].js`
        },
      },
    },
  },
  server: {
    host: '127.0.0.1',
    port: clientPort,
    strictPort: true,
    proxy: {
      '/api': { target: `http://127.0.0.1:${serverPort}`, changeOrigin: true, ws: true },
    },
  },
  test: {
    environment: 'happy-dom',
    include: ['tests/unit/**/*.test.ts'],
    // The server's API document, which the fake API of view and store tests is held to.
    globalSetup: ['tests/unit/helpers/api-document-setup.ts'],
    restoreMocks: true,
    // Seven engineers share two cores: a cold first mount can take seconds, which says nothing of the code.
    testTimeout: 30_000,
  },
})
