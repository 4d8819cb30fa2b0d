import { API_ROUTE_GROUPS, REQUIRED_ROUTE_GROUPS, type ApiRouteGroup } from '~/core/config/api-routes'
import { ApiError, NETWORK_FAILURE_STATUS, type ApiResult } from './api-result'
import { buildHeaders, buildQueryString, encodeBody, type QueryRecord } from './request-builder'
import { decodeResponseBody } from './response-decoder'

export interface RequestOptions {
  query?: QueryRecord
  headers?: Record<string, string>
  /** Extra options handed to fetch. */
  fetch?: RequestInit
}

type BodilessMethod = <T = unknown>(options?: RequestOptions) => Promise<ApiResult<T>>
type BodyMethod = <T = unknown>(body?: unknown, options?: RequestOptions) => Promise<ApiResult<T>>

export interface RouteMethods {
  get: BodilessMethod
  head: BodilessMethod
  post: BodyMethod
  put: BodyMethod
  patch: BodyMethod
  delete: BodyMethod
  options: BodyMethod
}

/**
 * A point in the route tree: properties name the next path segment, calling it
 * with a one-member record inserts that member's value as a segment, and a method
 * sends the request.
 */
export type RouteNode = RouteMethods & { readonly [segment: string]: RouteNode } & ((
    param: Record<string, string | number>,
  ) => RouteNode)

export type ApiClient = { readonly [G in ApiRouteGroup]: RouteNode }

export interface ApiClientContext {
  /** Origin (plus prefix) the route paths are appended to. */
  origin: string
  apiKey: () => string | undefined
  onUnauthorized: () => void
  fetch?: typeof fetch
}

const BODILESS = new Set(['get', 'head'])
const METHODS = new Set(['get', 'head', 'post', 'put', 'patch', 'delete', 'options'])

async function send<T>(context: ApiClientContext, segments: string[], method: string, args: unknown[]): Promise<ApiResult<T>> {
  const bodiless = BODILESS.has(method)
  const options = ((bodiless ? args[0] : args[1]) ?? {}) as RequestOptions
  const encoded = bodiless ? {} : encodeBody(args[0])
  const url = `${context.origin}/${segments.join('/')}${buildQueryString(options.query)}`
  const doFetch = context.fetch ?? globalThis.fetch.bind(globalThis)
  let response: Response
  try {
    response = await doFetch(url, {
      ...options.fetch,
      method: method.toUpperCase(),
      credentials: 'include',
      headers: buildHeaders(context.apiKey(), encoded.contentType, options.headers),
      body: encoded.body,
    })
  } catch (failure) {
    return { data: null, error: new ApiError(NETWORK_FAILURE_STATUS, failure), status: NETWORK_FAILURE_STATUS }
  }
  if (response.status === 401) context.onUnauthorized()
  let decoded: unknown
  try {
    decoded = method === 'head' ? null : await decodeResponseBody(response)
  } catch (failure) {
    return { data: null, error: new ApiError(NETWORK_FAILURE_STATUS, failure), status: NETWORK_FAILURE_STATUS }
  }
  const { status, headers } = response
  if (status < 200 || status > 299) return { data: null, error: new ApiError(status, decoded), response, status, headers }
  return { data: decoded as T, error: null, response, status, headers }
}

function routeNode(context: ApiClientContext, segments: string[]): RouteNode {
  const call = (param: Record<string, string | number>) => routeNode(context, [...segments, ...Object.values(param).map(String)])
  return new Proxy(call, {
    get(_target, property) {
      // "then" and framework probes ("__v_skip"…) must not read as path segments.
      if (typeof property !== 'string' || property === 'then' || property.startsWith('__')) return undefined
      if (METHODS.has(property)) return (...args: unknown[]) => send(context, segments, property, args)
      return routeNode(context, [...segments, property])
    },
  }) as unknown as RouteNode
}

/** The route-group client; only the groups of the route map exist. */
export function createApiClient(context: ApiClientContext): ApiClient {
  const groups = new Set(Object.keys(API_ROUTE_GROUPS))
  return new Proxy({} as ApiClient, {
    get(_target, property) {
      if (typeof property !== 'string' || !groups.has(property)) return undefined
      return routeNode(context, ['api', property])
    },
    has: (_target, property) => typeof property === 'string' && groups.has(property),
  })
}

/** Refuses to start without every route group the views rely on. */
export function assertRouteGroups(client: ApiClient): void {
  for (const group of REQUIRED_ROUTE_GROUPS) {
    if (!(group in client)) throw new Error(`API client is missing the route group "${group}"`)
  }
}
