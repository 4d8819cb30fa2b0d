import { describe, expect, it } from 'vitest'
import { failureState, prepareRequest, displayBody, exampleText } from '~/views/api-docs/endpoint-tester'
import { readSpecification, slugOf, type ApiEndpoint } from '~/views/api-docs/openapi-spec'

const document = {
  openapi: '3.0.3',
  info: { title: 'Korvane Local API', version: '1' },
  paths: {
    '/api/jobs/{id}': {
      summary: 'not an operation',
      parameters: [{ name: 'id', in: 'path', required: true }],
      get: { tags: ['  ', 'Jobs', 'jobs'], summary: 'Read a job', operationId: 'getJob' },
      delete: { tags: ['Jobs'] },
      post: 'not an object',
    },
    '/api/jobs': {
      get: {
        tags: ['Jobs'],
        parameters: [
          { name: ' search ', in: 'query', example: 'unity' },
          { name: 'SEARCH', in: 'query', example: 'second is dropped' },
          { name: 'limit', in: 'query', example: 20 },
          { name: 'x', in: 'body' },
          { in: 'query' },
        ],
      },
    },
    '/api/health': { get: {} },
    '/api/studios': {
      post: {
        tags: ['Studios'],
        requestBody: { required: true, content: { 'application/json': { examples: { one: { value: { name: 'Lantern' } } } } } },
      },
    },
    '/api/nothing': 'not an object',
  },
}

describe('reading the OpenAPI document', () => {
  const spec = readSpecification(document, 'Untagged', 'en-US')

  it('groups endpoints by their first real tag, groups and endpoints in order', () => {
    expect(spec.groups.map((group) => group.label)).toEqual(['Jobs', 'Studios', 'Untagged'])
    expect(spec.groups[0]!.endpoints.map((endpoint) => `${endpoint.method} ${endpoint.path}`)).toEqual([
      'get /api/jobs',
      'get /api/jobs/{id}',
      'delete /api/jobs/{id}',
    ])
    expect(spec.endpoints).toHaveLength(5)
  })

  it('gives each endpoint an id, its path names, query parameters and body template', () => {
    const read = spec.endpoints.find((endpoint) => endpoint.operationId === 'getJob')!
    expect(read.id).toBe('jobs-get-api-jobs-id')
    expect(read.pathParameters).toEqual(['id'])
    const list = spec.endpoints.find((endpoint) => endpoint.path === '/api/jobs')!
    expect(list.queryParameters.map((parameter) => parameter.name)).toEqual(['search', 'limit'])
    const create = spec.endpoints.find((endpoint) => endpoint.method === 'post')!
    expect(create.requestBodyTemplate).toBe('{\n  "name": "Lantern"\n}')
    expect(create.requestBodyRequired).toBe(true)
  })

  it.each([
    ['/api/jobs/{id}', 'api-jobs-id'],
    ['///', 'root'],
    ['Hello, World!', 'hello-world'],
  ])('slug of %s is %s', (text, slug) => {
    expect(slugOf(text)).toBe(slug)
  })
})

function endpoint(overrides: Partial<ApiEndpoint>): ApiEndpoint {
  return {
    id: 'x',
    path: '/api/jobs/{id}',
    method: 'get',
    groupLabel: 'Jobs',
    tags: [],
    deprecated: false,
    pathParameters: ['id'],
    queryParameters: [],
    requestBodyTemplate: '',
    requestBodyRequired: false,
    ...overrides,
  }
}

describe('preparing a tester request', () => {
  const none = { pathValues: {}, queryValues: {}, bodyText: '' }

  it('encodes path values and refuses empty ones', () => {
    expect(prepareRequest(endpoint({}), { ...none, pathValues: { id: ' a b ' } })).toEqual({ ok: true, target: '/api/jobs/a%20b' })
    expect(prepareRequest(endpoint({}), { ...none, pathValues: { id: '  ' } })).toEqual({
      ok: false,
      outcome: { state: 'errorNonRetryable', messageKey: 'tester.pathRequired' },
    })
  })

  it('adds the non-empty query values in order', () => {
    const list = endpoint({
      path: '/api/jobs',
      pathParameters: [],
      queryParameters: [
        { name: 'search', in: 'query', required: false },
        { name: 'remote', in: 'query', required: false },
        { name: 'limit', in: 'query', required: false },
      ],
    })
    expect(prepareRequest(list, { ...none, queryValues: { search: 'c++ & unity', remote: ' ', limit: '5' } })).toEqual({
      ok: true,
      target: '/api/jobs?search=c%2B%2B+%26+unity&limit=5',
    })
  })

  it.each<[string, boolean, string, unknown]>([
    ['an optional empty body is left out', false, '  ', undefined],
    ['a required empty body is sent as {}', true, '', '{}'],
    ['a body is re-serialised', false, '{ "a" : 1 }', '{"a":1}'],
  ])('%s', (_, required, bodyText, body) => {
    const result = prepareRequest(endpoint({ path: '/api/x', pathParameters: [], method: 'post', requestBodyRequired: required }), { ...none, bodyText })
    expect(result).toEqual({ ok: true, target: '/api/x', ...(body === undefined ? {} : { body }) })
  })

  it('refuses a body that is not strict JSON', () => {
    const result = prepareRequest(endpoint({ path: '/api/x', pathParameters: [], method: 'post' }), { ...none, bodyText: '{"a": 1,}' })
    expect(result).toEqual({ ok: false, outcome: { state: 'errorNonRetryable', messageKey: 'tester.unableToExecute' } })
  })
})

describe('tester helpers', () => {
  it.each<[number | undefined, string]>([
    [401, 'unauthorized'],
    [429, 'errorRetryable'],
    [503, 'errorRetryable'],
    [undefined, 'errorRetryable'],
    [404, 'errorNonRetryable'],
  ])('status %s gives %s', (status, state) => {
    expect(failureState(status)).toBe(state)
  })

  it('shows examples as text and bodies pretty-printed when they are JSON', () => {
    expect([exampleText({ name: 'a', in: 'query', required: false, example: 12 }), exampleText({ name: 'a', in: 'query', required: false, example: { x: 1 } })]).toEqual(['12', ''])
    expect(displayBody('{"a":[1]}')).toBe('{\n  "a": [\n    1\n  ]\n}')
    expect(displayBody('plain text')).toBe('plain text')
  })
})
