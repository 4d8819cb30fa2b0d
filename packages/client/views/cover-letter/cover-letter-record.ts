import { asDateText, asJsonRecord, asMember, asText, isRecord } from '~/core/records/normalizers'

export const COVER_LETTER_TEMPLATES = ['professional', 'creative', 'gaming', 'executive', 'technical'] as const
export type CoverLetterTemplate = (typeof COVER_LETTER_TEMPLATES)[number]

export type LetterSections = Record<string, string>

export interface CoverLetterRecord {
  id?: string
  company: string
  position: string
  jobInfo?: Record<string, unknown>
  personalInfo?: Record<string, unknown>
  companyResearch?: Record<string, unknown>
  content: LetterSections
  template: CoverLetterTemplate
  createdAt?: string
  updatedAt?: string
}

/** What a generation answers: the letter's sections, or a stored letter. */
export interface GenerationResult {
  message: string
  content?: LetterSections
  coverLetter?: CoverLetterRecord
}

const KNOWN_SECTIONS = ['opening', 'introduction', 'body', 'closing', 'conclusion', 'signature'] as const

function sectionsOf(value: unknown): LetterSections {
  if (!isRecord(value)) return {}
  return Object.fromEntries(Object.entries(value).filter((entry): entry is [string, string] => typeof entry[1] === 'string'))
}

export function normalizeCoverLetter(value: unknown): CoverLetterRecord | undefined {
  if (!isRecord(value)) return undefined
  const company = asText(value.company)
  const position = asText(value.position)
  if (company === undefined || position === undefined) return undefined
  const letter: CoverLetterRecord = {
    company,
    position,
    content: sectionsOf(value.content),
    template: asMember(value.template, COVER_LETTER_TEMPLATES) ?? 'professional',
  }
  const id = asText(value.id)
  if (id !== undefined) letter.id = id
  for (const key of ['jobInfo', 'personalInfo', 'companyResearch'] as const) {
    const record = asJsonRecord(value[key])
    if (record) letter[key] = record
  }
  for (const key of ['createdAt', 'updatedAt'] as const) {
    const stamp = asDateText(value[key])
    if (stamp !== undefined) letter[key] = stamp
  }
  return letter
}

export function normalizeCoverLetters(value: unknown): CoverLetterRecord[] {
  return Array.isArray(value) ? value.flatMap((item) => normalizeCoverLetter(item) ?? []) : []
}

export function normalizeGeneration(value: unknown): GenerationResult | undefined {
  if (!isRecord(value)) return undefined
  const message = typeof value.message === 'string' ? value.message : ''
  // A saved generation carries the stored letter beside its sections: both are kept, the
  // letter's id is where the view goes next.
  const content = sectionsOf(value.content)
  const coverLetter = normalizeCoverLetter(value.coverLetter)
  const result: GenerationResult = { message }
  if (Object.keys(content).length > 0) result.content = content
  if (coverLetter) result.coverLetter = coverLetter
  return result.content || result.coverLetter ? result : undefined
}

/** The letter's sections as one text: known sections in reading order, then any others, a blank line between. */
export function sectionsToText(sections: LetterSections): string {
  const known = KNOWN_SECTIONS.map((key) => sections[key])
  const others = Object.entries(sections)
    .filter(([key]) => !(KNOWN_SECTIONS as readonly string[]).includes(key))
    .map(([, text]) => text)
  return [...known, ...others]
    .map((text) => text?.trim() ?? '')
    .filter((text) => text.length > 0)
    .join('\n\n')
}

/** The paragraphs of a text: split at runs of two or more line breaks, trimmed, empty ones dropped. */
export function paragraphsOf(text: string): string[] {
  return text
    .trim()
    .split(/(?:\r?\n){2,}/)
    .map((piece) => piece.trim())
    .filter((piece) => piece.length > 0)
}

/** A text as the letter's sections: one paragraph is the body; more get an introduction and a conclusion. */
export function textToSections(text: string): LetterSections {
  const pieces = paragraphsOf(text)
  if (pieces.length === 0) return {}
  if (pieces.length === 1) return { body: pieces[0]! }
  if (pieces.length === 2) return { introduction: pieces[0]!, body: pieces[1]! }
  return { introduction: pieces[0]!, body: pieces.slice(1, -1).join('\n\n'), conclusion: pieces[pieces.length - 1]! }
}
