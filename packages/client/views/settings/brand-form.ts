import { z } from 'zod'
import { DEFAULT_BRAND, type BrandRecord, type ThemeTokens } from '~/core/records/brand'
import { readJson } from '~/core/records/normalizers'

const NUMBER = String.raw`\d+(?:\.\d+)?`
const COLOUR = new RegExp(String.raw`^oklch\(${NUMBER}%\s+${NUMBER}\s+${NUMBER}(?:\s*/\s*(?:${NUMBER}%?|\.\d+))?\)$`)
const SIZE = new RegExp(`^${NUMBER}(?:rem|px)$`)
const SWITCH = /^[01]$/

const token = (pattern: RegExp) => z.string().trim().min(1).max(200).regex(pattern)
const COLOUR_TOKENS = [
  'base100', 'base200', 'base300', 'baseContent', 'primary', 'primaryContent', 'secondary', 'secondaryContent', 'accent', 'accentContent',
  'neutral', 'neutralContent', 'info', 'infoContent', 'success', 'successContent', 'warning', 'warningContent', 'error', 'errorContent',
] as const
const SIZE_TOKENS = ['radiusSelector', 'radiusField', 'radiusBox', 'sizeSelector', 'sizeField', 'border'] as const
const SWITCH_TOKENS = ['depth', 'noise'] as const

/** A complete token set: every key present, each value of its kind. */
export const themeTokensSchema = z.strictObject({
  ...Object.fromEntries(COLOUR_TOKENS.map((key) => [key, token(COLOUR)])),
  ...Object.fromEntries(SIZE_TOKENS.map((key) => [key, token(SIZE)])),
  ...Object.fromEntries(SWITCH_TOKENS.map((key) => [key, token(SWITCH)])),
}) as unknown as z.ZodType<ThemeTokens>

export const contentOverridesSchema = z.record(z.string().trim().min(1).max(200), z.string().trim().max(2000))

const contentSchema = z.object({
  tagline: z.string().min(1).max(200),
  defaultTitle: z.string().min(1).max(200),
  defaultDescription: z.string().min(1).max(2000),
  contentOverrides: contentOverridesSchema,
})

export const BRAND_TEXT_FIELDS = [
  'name', 'assistantName', 'apiName', 'logoPath', 'faviconPath',
  'fontStylesheetUrl', 'displayFontFamily', 'bodyFontFamily', 'monoFontFamily',
  'tagline', 'defaultTitle', 'defaultDescription',
] as const
type BrandTextField = (typeof BRAND_TEXT_FIELDS)[number]

export type BrandForm = Record<BrandTextField | 'lightThemeJson' | 'darkThemeJson' | 'contentOverridesJson', string>

const json = (value: unknown) => JSON.stringify(value, null, 2)

function flatTexts(brand: BrandRecord): Record<BrandTextField, string> {
  const { typography, content } = brand
  return {
    name: brand.name, assistantName: brand.assistantName, apiName: brand.apiName, logoPath: brand.logoPath, faviconPath: brand.faviconPath,
    fontStylesheetUrl: typography.fontStylesheetUrl, displayFontFamily: typography.displayFontFamily,
    bodyFontFamily: typography.bodyFontFamily, monoFontFamily: typography.monoFontFamily,
    tagline: content.tagline, defaultTitle: content.defaultTitle, defaultDescription: content.defaultDescription,
  }
}

const DEFAULT_TEXTS = flatTexts(DEFAULT_BRAND)

export function brandFormFrom(brand: BrandRecord = DEFAULT_BRAND): BrandForm {
  return {
    ...flatTexts(brand),
    lightThemeJson: json(brand.lightTheme),
    darkThemeJson: json(brand.darkTheme),
    contentOverridesJson: json(brand.content.contentOverrides),
  }
}

/** Trimmed, or the default when empty; the stylesheet address may stay empty. */
function textOf(form: BrandForm, field: BrandTextField): string {
  const text = form[field].trim()
  return text || (field === 'fontStylesheetUrl' ? '' : DEFAULT_TEXTS[field])
}

function parsed<T>(text: string, schema: z.ZodType<T>): T | undefined {
  const value = readJson(text)
  if (value === undefined) return undefined
  const result = schema.safeParse(value)
  return result.success ? result.data : undefined
}

function record(form: BrandForm, lightTheme: ThemeTokens, darkTheme: ThemeTokens, contentOverrides: Record<string, string>): BrandRecord {
  const text = (field: BrandTextField) => textOf(form, field)
  return {
    name: text('name'), assistantName: text('assistantName'), apiName: text('apiName'), logoPath: text('logoPath'), faviconPath: text('faviconPath'),
    typography: {
      fontStylesheetUrl: text('fontStylesheetUrl'), displayFontFamily: text('displayFontFamily'),
      bodyFontFamily: text('bodyFontFamily'), monoFontFamily: text('monoFontFamily'),
    },
    lightTheme,
    darkTheme,
    content: { tagline: text('tagline'), defaultTitle: text('defaultTitle'), defaultDescription: text('defaultDescription'), contentOverrides },
  }
}

/** What the preview shows: never fails, falling back to the default themes and no overrides. */
export function brandDraft(form: BrandForm): BrandRecord {
  return record(
    form,
    parsed(form.lightThemeJson, themeTokensSchema) ?? DEFAULT_BRAND.lightTheme,
    parsed(form.darkThemeJson, themeTokensSchema) ?? DEFAULT_BRAND.darkTheme,
    parsed(form.contentOverridesJson, contentOverridesSchema) ?? {},
  )
}

export type BrandCheck = { ok: true; brand: BrandRecord } | { ok: false; errorKey: string }

/** The record to save, or the message key of the first part that does not hold. */
export function checkBrandForm(form: BrandForm): BrandCheck {
  const lightTheme = parsed(form.lightThemeJson, themeTokensSchema)
  if (!lightTheme) return { ok: false, errorKey: 'settings.brand.errors.lightTheme' }
  const darkTheme = parsed(form.darkThemeJson, themeTokensSchema)
  if (!darkTheme) return { ok: false, errorKey: 'settings.brand.errors.darkTheme' }
  const overrides = parsed(form.contentOverridesJson, contentOverridesSchema)
  const brand = overrides && record(form, lightTheme, darkTheme, overrides)
  if (!brand || !contentSchema.safeParse(brand.content).success) return { ok: false, errorKey: 'settings.brand.errors.content' }
  return { ok: true, brand }
}
