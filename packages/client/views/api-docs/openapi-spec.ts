import { asText, isRecord, type UnknownRecord } from '~/core/records/normalizers'

export const HTTP_METHODS = ['get', 'post', 'put', 'patch', 'delete', 'head', 'options', 'trace'] as const
export type OperationMethod = (typeof HTTP_METHODS)[number]

const PARAMETER_LOCATIONS = ['path', 'query', 'header', 'cookie'] as const
type ParameterLocation = (typeof PARAMETER_LOCATIONS)[number]

export interface OperationParameter {
  name: string
  in: ParameterLocation
  required: boolean
  description?: string
  example?: unknown
}

export interface MediaContent {
  example?: unknown
  schema?: UnknownRecord
  examples: unknown[]
}

export interface RequestBodySpec {
  required: boolean
  content: Record<string, MediaContent>
}

export interface ApiEndpoint {
  id: string
  path: string
  method: OperationMethod
  groupLabel: string
  operationId?: string
  summary?: string
  description?: string
  tags: string[]
  deprecated: boolean
  pathParameters: string[]
  queryParameters: OperationParameter[]
  requestBodyTemplate: string
  requestBodyRequired: boolean
}

export interface ApiGroup {
  id: string
  label: string
  endpoints: ApiEndpoint[]
}

export interface ApiSpecification {
  openapi?: string
  title?: string
  description?: string
  version?: string
  groups: ApiGroup[]
  endpoints: ApiEndpoint[]
}

/** Lower case, runs of anything but a–z and 0–9 as "-", no "-" at either end; "root" when empty. */
export function slugOf(text: string): string {
  const slug = text
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-+|-+$/g, '')
  return slug || 'root'
}

function readParameters(value: unknown): OperationParameter[] {
  if (!Array.isArray(value)) return []
  const parameters: OperationParameter[] = []
  for (const item of value) {
    if (!isRecord(item) || typeof item.name !== 'string') continue
    const location = PARAMETER_LOCATIONS.find((candidate) => candidate === item.in)
    const name = item.name.trim()
    if (!location || !name) continue
    parameters.push({
      name,
      in: location,
      required: item.required === true,
      description: asText(item.description),
      example: item.example,
    })
  }
  return parameters
}

/** Path item parameters first; of several with one location and name, the first stays. */
function mergeParameters(pathLevel: OperationParameter[], operationLevel: OperationParameter[]): OperationParameter[] {
  const seen = new Set<string>()
  return [...pathLevel, ...operationLevel].filter((parameter) => {
    const key = `${parameter.in}:${parameter.name.toLowerCase()}`
    if (seen.has(key)) return false
    seen.add(key)
    return true
  })
}

function readContent(value: unknown): Record<string, MediaContent> {
  if (!isRecord(value)) return {}
  const content: Record<string, MediaContent> = {}
  for (const [mediaType, media] of Object.entries(value)) {
    if (!isRecord(media)) continue
    const examples = isRecord(media.examples) ? Object.values(media.examples).map((entry) => (isRecord(entry) ? entry.value : undefined)) : []
    content[mediaType] = {
      example: media.example,
      schema: isRecord(media.schema) ? media.schema : undefined,
      examples,
    }
  }
  return content
}

function readRequestBody(value: unknown): RequestBodySpec | undefined {
  if (!isRecord(value)) return undefined
  return { required: value.required === true, content: readContent(value.content) }
}

/** The JSON example of a request body, printed with two-space indentation; empty without one. */
export function requestBodyTemplate(body: RequestBodySpec | undefined): string {
  const json = body?.content['application/json']
  if (!json) return ''
  const example = json.example !== undefined ? json.example : json.examples[0]
  return example === undefined ? '' : JSON.stringify(example, null, 2)
}

/** The distinct {name} placeholders of a path (trimmed, compared without case), in order. */
export function pathParameterNames(path: string): string[] {
  const names: string[] = []
  const seen = new Set<string>()
  for (const match of path.matchAll(/\{([^{}]*)\}/g)) {
    const name = (match[1] ?? '').trim()
    if (!name || seen.has(name.toLowerCase())) continue
    seen.add(name.toLowerCase())
    names.push(name)
  }
  return names
}

function groupLabelOf(tags: string[], untaggedLabel: string): string {
  const seen = new Set<string>()
  for (const tag of tags) {
    const trimmed = tag.trim()
    if (!trimmed || seen.has(trimmed.toLowerCase())) continue
    seen.add(trimmed.toLowerCase())
    return trimmed
  }
  return untaggedLabel
}

function endpointOf(path: string, method: OperationMethod, operation: UnknownRecord, pathLevel: OperationParameter[], untaggedLabel: string): ApiEndpoint {
  const tags = Array.isArray(operation.tags) ? operation.tags.filter((tag): tag is string => typeof tag === 'string') : []
  const groupLabel = groupLabelOf(tags, untaggedLabel)
  const parameters = mergeParameters(pathLevel, readParameters(operation.parameters))
  const body = readRequestBody(operation.requestBody)
  return {
    id: `${groupLabel.toLowerCase().replace(/\s+/g, '-')}-${method}-${slugOf(path)}`,
    path,
    method,
    groupLabel,
    operationId: asText(operation.operationId),
    summary: asText(operation.summary),
    description: asText(operation.description),
    tags,
    deprecated: operation.deprecated === true,
    pathParameters: pathParameterNames(path),
    queryParameters: parameters.filter((parameter) => parameter.in === 'query'),
    requestBodyTemplate: requestBodyTemplate(body),
    requestBodyRequired: body?.required ?? false,
  }
}

/**
 * The endpoints of an OpenAPI document, grouped by their first tag. Groups are in
 * locale-aware label order; endpoints by method in HTTP_METHODS order, then by path.
 */
export function readSpecification(document: unknown, untaggedLabel: string, locale?: string): ApiSpecification {
  const root = isRecord(document) ? document : {}
  const info = isRecord(root.info) ? root.info : {}
  const paths = isRecord(root.paths) ? root.paths : {}
  const endpoints: ApiEndpoint[] = []
  for (const [path, item] of Object.entries(paths)) {
    if (!isRecord(item)) continue
    const pathLevel = readParameters(item.parameters)
    for (const method of HTTP_METHODS) {
      const operation = item[method]
      if (isRecord(operation)) endpoints.push(endpointOf(path, method, operation, pathLevel, untaggedLabel))
    }
  }
  const byGroup = new Map<string, ApiEndpoint[]>()
  for (const endpoint of endpoints) byGroup.set(endpoint.groupLabel, [...(byGroup.get(endpoint.groupLabel) ?? []), endpoint])
  const collator = new Intl.Collator(locale)
  const groups = [...byGroup.entries()]
    .sort(([a], [b]) => collator.compare(a, b))
    .map(([label, members]) => ({
      id: slugOf(label),
      label,
      endpoints: members.sort((a, b) => HTTP_METHODS.indexOf(a.method) - HTTP_METHODS.indexOf(b.method) || (a.path < b.path ? -1 : a.path > b.path ? 1 : 0)),
    }))
  return {
    openapi: asText(root.openapi),
    title: asText(info.title),
    description: asText(info.description),
    version: asText(info.version),
    groups,
    endpoints: groups.flatMap((group) => group.endpoints),
  }
}
