import { describe, expect, it } from 'vitest'
import { fileNameFromContentDisposition } from '~/core/api/content-disposition'
import { normalizeHttpMethod } from '~/core/api/raw-requests'
import { requireAnswer, requireDataEnvelope, requireValue, settle, throwIfError, toResult, unwrapData } from '~/core/api/outcomes'

describe('settle', () => {
  it.each<[string, unknown, string]>([
    ['null', null, 'null rejection'],
    ['undefined', undefined, 'null rejection'],
    ['a record', { code: 1 }, 'object rejection'],
    ['text', 'nope', 'nope'],
    ['a number', 7, '7'],
    ['a boolean', false, 'false'],
    ['an error', new Error('boom'), 'boom'],
  ])('a rejection with %s', async (_name, rejection, message) => {
    const outcome = await settle(Promise.reject(rejection))
    expect(outcome.status).toBe('rejected')
    if (outcome.status === 'rejected') expect(outcome.reason.message).toBe(message)
  })

  it('passes a value through', async () => {
    expect(await settle(Promise.resolve(3))).toEqual({ status: 'fulfilled', value: 3 })
  })
})

describe('toResult', () => {
  it.each<[unknown, string]>([
    [new Error('boom'), 'boom'],
    ['text', 'text'],
    ['  ', 'fallback'],
    [{}, 'fallback'],
  ])('rejection %j', async (rejection, message) => {
    const outcome = await toResult(Promise.reject(rejection), 'fallback')
    expect(outcome.ok).toBe(false)
    if (!outcome.ok) expect(outcome.error.message).toBe(message)
  })

  it('fulfils with the value', async () => {
    expect(await toResult(Promise.resolve('v'), 'f')).toEqual({ ok: true, value: 'v' })
  })
})

describe('answer checks', () => {
  it('unwraps a data member', () => {
    expect(unwrapData({ data: [1] })).toEqual([1])
    expect(unwrapData([1])).toEqual([1])
  })

  it.each([[null], ['text'], [3], [{ error: 'x' }]])('requireAnswer refuses %j', (answer) => {
    expect(() => requireAnswer(answer, 'bad')).toThrow('bad')
  })

  it('requireDataEnvelope needs data and maps errors', () => {
    expect(requireDataEnvelope({ data: 1 }, 'bad')).toBe(1)
    expect(() => requireDataEnvelope({ value: 1 }, 'bad')).toThrow('bad')
    expect(() => requireDataEnvelope({ data: 1, error: 'x' }, 'bad', (error, m) => `${m}: ${error}`)).toThrow('bad: x')
  })

  it('throwIfError and requireValue', () => {
    expect(() => throwIfError(null, 'm')).not.toThrow()
    expect(() => throwIfError(new Error('x'), 'm')).toThrow('m')
    expect(requireValue(0, 'm')).toBe(0)
    expect(() => requireValue(undefined, 'm')).toThrow('m')
  })
})

describe('fileNameFromContentDisposition', () => {
  it.each<[string | null, string]>([
    ["attachment; filename*=UTF-8''resume%20final.pdf", 'resume%20final.pdf'],
    ['attachment; filename="cv.docx"', 'cv.docx'],
    ['attachment; filename=cv.pdf; size=1', 'cv.pdf'],
    ['ATTACHMENT; FILENAME=" spaced.pdf"', ' spaced.pdf'],
    ['attachment', 'fallback.bin'],
    ['attachment; filename=""', 'fallback.bin'],
    [null, 'fallback.bin'],
  ])('%s', (header, name) => {
    expect(fileNameFromContentDisposition(header, 'fallback.bin')).toBe(name)
  })
})

describe('normalizeHttpMethod', () => {
  it.each([
    [' get ', 'GET'],
    ['Patch', 'PATCH'],
    ['head', 'HEAD'],
    ['OPTIONS', undefined],
    ['', undefined],
  ])('%j', (text, method) => {
    expect(normalizeHttpMethod(text)).toBe(method)
  })
})
