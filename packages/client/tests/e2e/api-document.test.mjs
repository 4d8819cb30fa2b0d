import assert from 'node:assert/strict'
import { after, before, describe, it } from 'node:test'
import { Validator } from '@seriousme/openapi-schema-validator'
import Ajv from 'ajv'
import { startServer } from './support/korvane-server.mjs'

// JSON Schema for an OpenAPI 3.0 schema object: "nullable: true" becomes "or null".
function jsonSchemaOf(schema) {
  if (Array.isArray(schema)) return schema.map(jsonSchemaOf)
  if (schema === null || typeof schema !== 'object') return schema
  const { nullable, ...rest } = Object.fromEntries(Object.entries(schema).map(([key, value]) => [key, jsonSchemaOf(value)]))
  return nullable ? { anyOf: [rest, { type: 'null' }] } : rest
}

// The in-app API reference reads this document: it must be valid OpenAPI, and what it says a
// route answers must be what the route answers.
describe('the server API document', () => {
  let server
  let document

  before(async () => {
    server = await startServer({ env: { KOR_DISABLE_AUTH: '1' } })
    const answer = await fetch(`${server.baseUrl}/api/docs/api/json`)
    assert.equal(answer.status, 200)
    document = await answer.json()
  })

  after(async () => {
    await server?.stop()
  })

  it('is valid OpenAPI 3', async () => {
    const validator = new Validator()
    const result = await validator.validate(structuredClone(document))
    assert.deepEqual(result.errors ?? [], [], 'the document breaks the OpenAPI schema')
    assert.equal(result.valid, true)
    assert.match(validator.version, /^3\./)
  })

  it('answers every parameterless read with the body its schema describes', async () => {
    const validator = new Validator()
    await validator.validate(structuredClone(document))
    const resolved = validator.resolveRefs()
    const ajv = new Ajv({ strict: false, validateFormats: false, allErrors: true })
    const reads = Object.entries(resolved.paths).filter(([path, item]) => item.get && !path.includes('{'))
    assert.ok(reads.length > 20, `only ${reads.length} reads documented`)
    const mismatches = []
    for (const [path, item] of reads) {
      const query = new URLSearchParams()
      for (const parameter of item.get.parameters ?? []) {
        if (parameter.in === 'query' && parameter.required) query.set(parameter.name, String(parameter.example))
      }
      const url = `${server.baseUrl}${path}${query.size ? `?${query}` : ''}`
      const answer = await fetch(url)
      const [status, documented] = Object.entries(item.get.responses).find(([code]) => code.startsWith('2'))
      assert.equal(String(answer.status), status, `GET ${path} answered ${answer.status}`)
      const [mediaType, { schema }] = Object.entries(documented.content)[0]
      if (mediaType !== 'application/json') {
        assert.ok(answer.headers.get('content-type').startsWith(mediaType), `GET ${path} is not ${mediaType}`)
        continue
      }
      const validate = ajv.compile(jsonSchemaOf(schema))
      if (!validate(await answer.json())) mismatches.push(`GET ${path}: ${ajv.errorsText(validate.errors)}`)
    }
    assert.deepEqual(mismatches, [])
  })
})
