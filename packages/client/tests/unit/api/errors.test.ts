import { describe, expect, it } from 'vitest'
import { ApiError } from '~/core/api/api-result'
import { describeError, describeViewError } from '~/core/api/describe-error'
import { redactSecrets } from '~/core/api/redact-secrets'

describe('redactSecrets', () => {
  it.each([
    ['key sk-proj-abcdEFGH1234 leaked', 'key [redacted] leaked'],
    ['sk-ant-api03-abcdefgh!', '[redacted]!'],
    ['use sk-abcdefghijklmnop0 now', 'use [redacted] now'],
    ['sk-short stays', 'sk-short stays'],
    ['AIzaSyA1234567890abcdefghij', '[redacted]'],
    ['token hf_abcdefghijklmnopqrst.', 'token [redacted].'],
    ['gsk_ABCDEFGHIJKLMNOP1', '[redacted]'],
    ['korvane_abcdefghijklmnop_-XY', '[redacted]'],
    ['korvane_short', 'korvane_short'],
    ['Authorization: Bearer abc.def_ghi~jkl== end', 'Authorization: [redacted] end'],
    ['bearer 123456789012', '[redacted]'],
    ['Bearer short', 'Bearer short'],
    ['two sk-proj-AAAAAAAA and sk-proj-BBBBBBBB', 'two [redacted] and [redacted]'],
    ['plain text', 'plain text'],
  ])('%s', (input, output) => {
    expect(redactSecrets(input)).toBe(output)
  })
})

describe('describeError', () => {
  it.each<[string, unknown, string]>([
    ['API error with a message record', new ApiError(404, { message: 'Job 7 does not exist' }), 'Job 7 does not exist'],
    ['API error with an empty body', new ApiError(404, ''), 'Failed to fetch job'],
    ['API error with plain text', new ApiError(500, 'Database is locked'), 'Database is locked'],
    ['API error with a blank message', new ApiError(500, { message: '  ' }), 'Failed to fetch job'],
    ['error object', new Error('boom'), 'boom'],
    ['error with empty message', new Error(''), 'Failed to fetch job'],
    ['text', 'went wrong', 'went wrong'],
    ['blank text', '   ', 'Failed to fetch job'],
    ['number', 42, 'Failed to fetch job'],
    ['list', ['a'], 'Failed to fetch job'],
    ['null', null, 'Failed to fetch job'],
    ['record with message', { message: 'nope' }, 'nope'],
    ['record with value message', { value: { message: 'inner' } }, 'inner'],
    ['record without message', { code: 1 }, 'Failed to fetch job'],
    ['secret in a message', new ApiError(401, { message: 'bad key korvane_abcdefghijklmnopqr' }), 'bad key [redacted]'],
  ])('%s', (_name, error, expected) => {
    expect(describeError(error, 'Failed to fetch job')).toBe(expected)
  })

  it('keeps the message untrimmed and has two default fallbacks', () => {
    expect(describeError(' spaced ')).toBe(' spaced ')
    expect(describeError(undefined)).toBe('Unknown error')
    expect(describeViewError(undefined)).toBe('An unexpected error occurred')
  })
})
