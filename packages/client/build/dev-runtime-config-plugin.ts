import type { Plugin } from 'vite'

const CONFIG_ELEMENT = /(<script id="kor-runtime-config" type="application\/json">)([\s\S]*?)(<\/script>)/

/**
 * The development server forwards /api itself, so the page it serves talks to its
 * own origin instead of the shipped loopback address.
 */
export function devRuntimeConfigPlugin(): Plugin {
  return {
    name: 'korvane-dev-runtime-config',
    apply: 'serve',
    transformIndexHtml(html) {
      return html.replace(CONFIG_ELEMENT, (_match, open: string, body: string, close: string) => {
        const config = JSON.parse(body) as Record<string, unknown>
        return `${open}${JSON.stringify({ ...config, apiBase: '/', wsBase: '' })}${close}`
      })
    },
  }
}
