import { describe, expect, inject, it } from 'vitest'
import { mismatch } from '../helpers/api-document'

// The check the fake API applies to every route and request of the view and store tests,
// here against the real server's document.
describe('fakes held to the server API document', () => {
  it.each([
    ['GET', '/api/jobs?search=unity&remote=true', undefined],
    ['GET', '/api/jobs/a%2Fb', undefined],
    ['DELETE', '/api/jobs/save/7', undefined],
    ['GET', '/api/jobs?q=unity', 'GET /api/jobs reads no query parameter q'],
    ['POST', '/api/jobs', 'POST /api/jobs is not a route of the server'],
    ['GET', '/api/job', 'GET /api/job is not a route of the server'],
    ['GET', '/api/jobs/a/b', 'GET /api/jobs/a/b is not a route of the server'],
  ])('%s %s', (method, url, problem) => {
    expect(mismatch(inject('apiDocument'), method, url)).toBe(problem)
  })
})
