import { describe, expect, it } from 'vitest'
import { z } from 'zod'
import {
  asJsonList,
  asJsonRecord,
  asText,
  asTextList,
  asNumber,
  isEmailAddress,
  readJson,
  readJsonWith,
} from '~/core/records/normalizers'

describe('readJson', () => {
  it.each<[string, unknown]>([
    ['  {"a": [1, true, null]}  ', { a: [1, true, null] }],
    ['-0.5e+2', -50],
    ['"\\u00e9\\ud83d\\ude00\\/"', 'é😀/'],
    ['[]', []],
    ['{"a":1,"a":2}', { a: 2 }],
  ])('reads %s', (text, value) => {
    expect(readJson(text)).toEqual(value)
  })

  it.each([
    ['{"a":1} x'],
    ['01'],
    ['"tab\there"'],
    ['"\\x41"'],
    ['1e999'],
    ['{a:1}'],
    ['[1,]'],
    ['NaN'],
    ['"\\u12"'],
    ['   '],
  ])('refuses %s', (text) => {
    expect(readJson(text)).toBeUndefined()
  })

  it('keeps "__proto__" an ordinary key', () => {
    const value = readJson('{"__proto__":{"polluted":true}}') as Record<string, unknown>
    expect(Object.getPrototypeOf(value)).toBe(Object.prototype)
    expect(Object.keys(value)).toEqual(['__proto__'])
  })

  it('validates with a schema', () => {
    const schema = z.object({ n: z.number() })
    expect(readJsonWith('{"n":1}', schema)).toEqual({ n: 1 })
    expect(readJsonWith('{"n":"1"}', schema)).toBeUndefined()
  })
})

describe('value normalisers', () => {
  it('asText keeps untrimmed non-blank text', () => {
    expect(asText('   ')).toBeUndefined()
    expect(asText(' a')).toBe(' a')
    expect(asText(3)).toBeUndefined()
  })

  it('asTextList keeps texts, blank ones included', () => {
    expect(asTextList(['a', 1, ' ', null])).toEqual(['a', ' '])
    expect(asTextList('a')).toEqual([])
  })

  it('asNumber keeps only finite numbers', () => {
    expect([asNumber(1.5), asNumber(Infinity), asNumber(NaN), asNumber('1')]).toEqual([1.5, undefined, undefined, undefined])
  })

  it('JSON copies drop what JSON cannot hold', () => {
    const date = new Date('2024-01-01T00:00:00Z')
    expect(asJsonRecord({ a: undefined, f: () => 1, d: date })).toEqual({ d: '2024-01-01T00:00:00.000Z' })
    expect(asJsonRecord([1])).toBeUndefined()
    expect(asJsonList([1, undefined])).toEqual([1, null])
  })

  it.each([
    ['a@b.co', true],
    ['a b@c.d', false],
    ['a@b', false],
    ['@b.c', false],
    ['a@@b.c', false],
  ])('isEmailAddress %s', (text, valid) => {
    expect(isEmailAddress(text)).toBe(valid)
  })
})
