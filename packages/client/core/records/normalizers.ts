import type { ZodType } from 'zod'
import { parseStrictJson } from './strict-json'

export type UnknownRecord = Record<string, unknown>

export function isRecord(value: unknown): value is UnknownRecord {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

/** Text with at least one non-space character, kept untrimmed. */
export function asText(value: unknown): string | undefined {
  return typeof value === 'string' && value.trim().length > 0 ? value : undefined
}

/**
 * A date field as text. The API client turns date stamps into dates, so a field
 * may arrive as either; a date becomes its ISO text, an invalid one nothing.
 */
export function asDateText(value: unknown): string | undefined {
  if (value instanceof Date) return Number.isNaN(value.getTime()) ? undefined : value.toISOString()
  return asText(value)
}

// The scheme, something after it, and no white space or control character anywhere.
const WEB_URL = /^https?:\/\/[^\u0000-\u0020\u007f]+$/i

/**
 * A link the page may open: an http or https address, else nothing. Links come from job
 * boards and imports; a javascript: or data: link must never become an anchor.
 */
export function asWebUrl(value: unknown): string | undefined {
  return typeof value === 'string' && WEB_URL.test(value) ? value : undefined
}

const MIDNIGHT_UTC_SUFFIX = 'T00:00:00.000Z'

/**
 * A date field that often holds a day alone ("2019-03-21"), such as a release date.
 * The API client turns day stamps into dates at midnight UTC; such a date is given
 * back as its day, any other date as its ISO text, and text as it is.
 */
export function asDayOrDateText(value: unknown): string | undefined {
  const text = asDateText(value)
  return value instanceof Date && text?.endsWith(MIDNIGHT_UTC_SUFFIX) ? text.slice(0, -MIDNIGHT_UTC_SUFFIX.length) : text
}

export function asTextList(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((item): item is string => typeof item === 'string') : []
}

export function asNumber(value: unknown): number | undefined {
  return typeof value === 'number' && Number.isFinite(value) ? value : undefined
}

export function asBoolean(value: unknown): boolean | undefined {
  return typeof value === 'boolean' ? value : undefined
}

export function readJson(value: unknown): unknown {
  if (asText(value) === undefined) return undefined
  return parseStrictJson(value as string)
}

export function readJsonWith<T>(value: unknown, schema: ZodType<T>): T | undefined {
  const parsed = readJson(value)
  if (parsed === undefined) return undefined
  const result = schema.safeParse(parsed)
  return result.success ? result.data : undefined
}

function jsonCopy(value: unknown): unknown {
  try {
    return readJson(JSON.stringify(value))
  } catch {
    return undefined
  }
}

export function asJsonRecord(value: unknown): UnknownRecord | undefined {
  if (!isRecord(value)) return undefined
  const copy = jsonCopy(value)
  return isRecord(copy) ? copy : undefined
}

export function asJsonList(value: unknown): unknown[] | undefined {
  if (!Array.isArray(value)) return undefined
  const copy = jsonCopy(value)
  return Array.isArray(copy) ? copy : undefined
}

/** The value when it is one of the allowed members, else nothing. */
export function asMember<T extends string>(value: unknown, members: readonly T[]): T | undefined {
  return typeof value === 'string' && (members as readonly string[]).includes(value) ? (value as T) : undefined
}

export function isEmailAddress(text: string): boolean {
  return /^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(text)
}

export function newId(): string {
  return crypto.randomUUID()
}
