import { createServer } from 'node:http'
import { readFile } from 'node:fs/promises'
import { extname, join, normalize, resolve } from 'node:path'
import { listenOnLoopback } from './listen.mjs'

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.json': 'application/json',
}

const CONFIG_ELEMENT = /(<script id="kor-runtime-config" type="application\/json">)([\s\S]*?)(<\/script>)/

export const CLIENT_DIST = resolve(import.meta.dirname, '../../../dist')

/** The entry page with its runtime configuration pointed at another API server. */
export function withApiServer(html, apiBase) {
  return html.replace(CONFIG_ELEMENT, (_match, open, body, close) => {
    const config = JSON.parse(body)
    const wsBase = apiBase.replace(/^http/, 'ws')
    return `${open}${JSON.stringify({ ...config, apiBase, wsBase })}${close}`
  })
}

/**
 * Serves the built client like the desktop host does: files by path, the entry
 * page for every other path, and the entry page's configuration aimed at the API
 * server given to `pointAt` (the client's origin is known first, so the server
 * can be started allowing it).
 */
export async function startStaticClient({ dist = CLIENT_DIST } = {}) {
  const page = await readFile(join(dist, 'index.html'), 'utf8')
  let entry = page
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname)
    const file = normalize(join(dist, path))
    const inside = file.startsWith(dist + '/') && !file.endsWith('.html')
    try {
      if (!inside) throw new Error('entry page')
      const body = await readFile(file)
      response.writeHead(200, { 'content-type': TYPES[extname(file)] ?? 'application/octet-stream' })
      response.end(body)
    } catch {
      response.writeHead(200, { 'content-type': TYPES['.html'] })
      response.end(entry)
    }
  })
  const port = await listenOnLoopback(server)
  return {
    origin: `http://127.0.0.1:${port}`,
    pointAt: (apiBase) => {
      entry = withApiServer(page, apiBase)
    },
    stop: () => new Promise((resolveClose) => server.close(resolveClose)),
  }
}
