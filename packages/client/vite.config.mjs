import { copyFile } from 'node:fs/promises'
import { resolve } from 'node:path'
import { defineConfig } from 'vite'

// The host answers unknown paths with the entry page, and static hosts look for
// 200.html / 404.html: both are copies of index.html.
function entryPageCopies() {
  return {
    name: 'korvane-entry-page-copies',
    async writeBundle(options) {
      const dir = options.dir
      for (const name of ['200.html', '404.html']) {
        await copyFile(resolve(dir, 'index.html'), resolve(dir, name))
      }
    },
  }
}

export default defineConfig({
  plugins: [entryPageCopies()],
  build: { assetsDir: 'assets' },
})
