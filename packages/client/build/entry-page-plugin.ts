import { copyFile, readFile, writeFile } from 'node:fs/promises'
import { resolve } from 'node:path'
import type { Plugin } from 'vite'
import { BASE_LOCALE } from '../core/i18n/locales'

// The base locale's catalog module (`locales/en-US/index.ts`): the map of its group files.
const BASE_CATALOG_MODULE = `/locales/${BASE_LOCALE}/index.ts`

/**
 * Shapes the entry page for the hosts that serve it: the entry script and the base locale's
 * catalog module are preloaded (a small map of its group files, which every locale's messages
 * are laid over; the groups load with their route, and another locale's map only when it is
 * the active one), `200.html` is an exact copy for static hosts that answer every path with
 * it, and `404.html` differs only in a build stamp.
 */
export function entryPagePlugin(): Plugin {
  return {
    name: 'korvane-entry-page',
    apply: 'build',
    transformIndexHtml: {
      order: 'post',
      handler(_html, context) {
        const bundle = context.bundle ?? {}
        const chunks = Object.values(bundle).filter((chunk) => chunk.type === 'chunk')
        const entry = chunks.filter((chunk) => chunk.isEntry).map((chunk) => chunk.fileName)
        const catalogs = chunks.filter((chunk) => chunk.facadeModuleId?.endsWith(BASE_CATALOG_MODULE)).map((chunk) => chunk.fileName)
        return [...entry, ...catalogs].map((fileName) => ({
          tag: 'link',
          attrs: { rel: 'modulepreload', crossorigin: true, href: `/${fileName}` },
          injectTo: 'head' as const,
        }))
      },
    },
    async writeBundle(options) {
      const dir = options.dir ?? 'dist'
      const index = resolve(dir, 'index.html')
      await copyFile(index, resolve(dir, '200.html'))
      const html = await readFile(index, 'utf8')
      const stamp = `<!-- built ${new Date().toISOString()} -->`
      await writeFile(resolve(dir, '404.html'), html.replace('</head>', `  ${stamp}\n  </head>`))
    },
  }
}
