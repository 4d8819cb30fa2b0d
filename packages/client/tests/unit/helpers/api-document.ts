/**
 * The server's OpenAPI document, as the fakes of view and store tests are checked
 * against it: a fake may only answer a route the server has, with query parameters
 * the server reads, so a fake cannot drift from the real API unnoticed.
 */
export interface ApiDocument {
  paths: Record<string, Record<string, { parameters?: { name: string; in: string }[] }>>
}

function findTemplate(document: ApiDocument, method: string, pathname: string): string | undefined {
  return Object.keys(document.paths).find(
    (candidate) => matches(candidate, pathname) && document.paths[candidate]?.[method.toLowerCase()],
  )
}

function segments(path: string): string[] {
  return path.replace(/\/+$/, '').split('/').slice(1)
}

function matches(template: string, path: string): boolean {
  const wanted = segments(template)
  const given = segments(path)
  return (
    wanted.length === given.length &&
    wanted.every((part, index) => (/^\{[^}]+\}$/.test(part) ? given[index] !== '' : part === given[index]))
  )
}

/**
 * Routes of the client's route map that views already call while the server does not serve
 * them yet. Once the server's document has one, it is checked like any other route and its
 * entry here can go.
 */
export const AWAITING_THE_SERVER: readonly string[] = ['GET /api/resumes']

/** Why the document has no such request, or nothing when it has. */
export function mismatch(document: ApiDocument, method: string, url: string): string | undefined {
  const { pathname, searchParams } = new URL(url, 'http://127.0.0.1')
  const template = findTemplate(document, method, pathname)
  if (!template && AWAITING_THE_SERVER.includes(`${method} ${pathname}`)) return undefined
  if (!template) return `${method} ${pathname} is not a route of the server`
  const parameters = document.paths[template]![method.toLowerCase()]!.parameters ?? []
  const known = new Set(parameters.filter((parameter) => parameter.in === 'query').map((parameter) => parameter.name))
  const unknown = [...new Set(searchParams.keys())].filter((name) => !known.has(name))
  if (unknown.length) return `${method} ${template} reads no query parameter ${unknown.join(', ')}`
  return undefined
}
