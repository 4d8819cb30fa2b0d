import { describe, expect, it } from 'vitest'
import { isDateStamp, reviveDate } from '~/core/api/date-stamps'
import { decodeText, parseEventBlock } from '~/core/api/response-decoder'

describe('date stamps', () => {
  it.each([
    ['2024-05-01T10:00Z', true],
    ['2024-05-01T10:00:00.123+02:00', true],
    ['2024-05-01', true],
    ['2024-05-01x', false],
    ['2024-05-01T10:00:00', false],
    ['Wed May 01 2024 10:00:00 GMT+0200 (Central European Summer Time)', true],
    ['01/05/2024', true],
    ['2024-05-01 3:04 PM', true],
    ['1/5/1899', false],
    ['"2024-05-01T10:00:00Z"', true],
    ['on 2024-05-01T10:00:00Z', false],
  ])('%s is a stamp: %s', (text, expected) => {
    expect(isDateStamp(text)).toBe(expected)
  })

  it('converts only valid dates', () => {
    expect(reviveDate('2024-05-01T10:00:00Z')?.toISOString()).toBe('2024-05-01T10:00:00.000Z')
    expect(reviveDate('2024-13-45T10:00:00Z')).toBeUndefined()
  })
})

describe('text rule', () => {
  it.each<[string, unknown]>([
    ['', ''],
    ['-3.5', -3.5],
    ['false', false],
    ['[1,2]', [1, 2]],
    ['{not json}', '{not json}'],
    ['hello', 'hello'],
  ])('%j', (text, value) => {
    expect(decodeText(text)).toEqual(value)
  })

  it('reads event lines, skipping comments', () => {
    expect(parseEventBlock(': ping\nevent: done\ndata: {"ok":true}')).toEqual({ event: 'done', data: { ok: true } })
    expect(parseEventBlock(': only a comment')).toBeUndefined()
  })
})
