import { isRecord, type UnknownRecord } from './normalizers'

export interface ThemeTokens {
  base100: string
  base200: string
  base300: string
  baseContent: string
  primary: string
  primaryContent: string
  secondary: string
  secondaryContent: string
  accent: string
  accentContent: string
  neutral: string
  neutralContent: string
  info: string
  infoContent: string
  success: string
  successContent: string
  warning: string
  warningContent: string
  error: string
  errorContent: string
  radiusSelector: string
  radiusField: string
  radiusBox: string
  sizeSelector: string
  sizeField: string
  border: string
  depth: string
  noise: string
}

export interface BrandTypography {
  fontStylesheetUrl: string
  displayFontFamily: string
  bodyFontFamily: string
  monoFontFamily: string
}

export interface BrandContent {
  tagline: string
  defaultTitle: string
  defaultDescription: string
  contentOverrides: Record<string, string>
}

export interface BrandRecord {
  name: string
  assistantName: string
  apiName: string
  logoPath: string
  faviconPath: string
  typography: BrandTypography
  lightTheme: ThemeTokens
  darkTheme: ThemeTokens
  content: BrandContent
}

/** Style variable written on the root element for each token. */
export const THEME_TOKEN_VARIABLES: Record<keyof ThemeTokens, string> = {
  base100: '--color-base-100',
  base200: '--color-base-200',
  base300: '--color-base-300',
  baseContent: '--color-base-content',
  primary: '--color-primary',
  primaryContent: '--color-primary-content',
  secondary: '--color-secondary',
  secondaryContent: '--color-secondary-content',
  accent: '--color-accent',
  accentContent: '--color-accent-content',
  neutral: '--color-neutral',
  neutralContent: '--color-neutral-content',
  info: '--color-info',
  infoContent: '--color-info-content',
  success: '--color-success',
  successContent: '--color-success-content',
  warning: '--color-warning',
  warningContent: '--color-warning-content',
  error: '--color-error',
  errorContent: '--color-error-content',
  radiusSelector: '--radius-selector',
  radiusField: '--radius-field',
  radiusBox: '--radius-box',
  sizeSelector: '--size-selector',
  sizeField: '--size-field',
  border: '--border',
  depth: '--depth',
  noise: '--noise',
}

export const TYPOGRAPHY_VARIABLES = {
  displayFontFamily: '--brand-font-display',
  bodyFontFamily: '--brand-font-body',
  monoFontFamily: '--brand-font-mono',
} as const

const SHARED_SHAPE = {
  radiusSelector: '0.5rem',
  radiusField: '0.5rem',
  radiusBox: '1rem',
  sizeSelector: '0.25rem',
  sizeField: '0.25rem',
  border: '1px',
  depth: '1',
}

export const LIGHT_THEME_TOKENS: ThemeTokens = {
  base100: 'oklch(99% 0.005 255)',
  base200: 'oklch(96% 0.008 255)',
  base300: 'oklch(92% 0.012 255)',
  baseContent: 'oklch(22% 0.025 255)',
  primary: 'oklch(42% 0.17 260)',
  primaryContent: 'oklch(98% 0.01 260)',
  secondary: 'oklch(40% 0.11 210)',
  secondaryContent: 'oklch(98% 0.01 210)',
  accent: 'oklch(45% 0.13 150)',
  accentContent: 'oklch(98% 0.01 150)',
  neutral: 'oklch(30% 0.02 260)',
  neutralContent: 'oklch(95% 0.01 260)',
  info: 'oklch(44% 0.13 240)',
  infoContent: 'oklch(98% 0.01 240)',
  success: 'oklch(44% 0.12 155)',
  successContent: 'oklch(98% 0.01 155)',
  warning: 'oklch(78% 0.15 90)',
  warningContent: 'oklch(18% 0.035 90)',
  error: 'oklch(45% 0.16 30)',
  errorContent: 'oklch(98% 0.01 30)',
  ...SHARED_SHAPE,
  noise: '0',
}

export const DARK_THEME_TOKENS: ThemeTokens = {
  base100: 'oklch(14% 0.02 260)',
  base200: 'oklch(11% 0.024 260)',
  base300: 'oklch(8% 0.028 260)',
  baseContent: 'oklch(95% 0.015 260)',
  primary: 'oklch(72% 0.16 260)',
  primaryContent: 'oklch(16% 0.02 260)',
  secondary: 'oklch(70% 0.11 210)',
  secondaryContent: 'oklch(16% 0.02 210)',
  accent: 'oklch(74% 0.13 150)',
  accentContent: 'oklch(16% 0.02 150)',
  neutral: 'oklch(26% 0.02 260)',
  neutralContent: 'oklch(92% 0.01 260)',
  info: 'oklch(72% 0.12 240)',
  infoContent: 'oklch(15% 0.02 240)',
  success: 'oklch(74% 0.12 155)',
  successContent: 'oklch(15% 0.02 155)',
  warning: 'oklch(82% 0.14 90)',
  warningContent: 'oklch(15% 0.03 90)',
  error: 'oklch(72% 0.15 30)',
  errorContent: 'oklch(15% 0.03 30)',
  ...SHARED_SHAPE,
  noise: '1',
}

const PRODUCT_DESCRIPTION =
  'Plan applications, tailor resumes, prep interviews, and run job-search automation from one workspace built for game industry hiring.'

export const DEFAULT_BRAND: BrandRecord = {
  name: 'Korvane',
  assistantName: 'Kor',
  apiName: 'Korvane API',
  logoPath: '/favicon.svg',
  faviconPath: '/favicon.svg',
  typography: {
    fontStylesheetUrl: '',
    displayFontFamily: "'Space Grotesk', 'Avenir Next', 'Segoe UI', sans-serif",
    bodyFontFamily: "'DM Sans', Inter, 'Segoe UI', sans-serif",
    monoFontFamily: "'JetBrains Mono', SFMono-Regular, 'SF Mono', Consolas, 'Liberation Mono', monospace",
  },
  lightTheme: LIGHT_THEME_TOKENS,
  darkTheme: DARK_THEME_TOKENS,
  content: {
    tagline: 'Career OS for Game Industry Hiring',
    defaultTitle: 'Career OS for Game Industry Hiring',
    defaultDescription: PRODUCT_DESCRIPTION,
    contentOverrides: {},
  },
}

type TextFields<T> = { [K in keyof T]: T[K] extends string ? K : never }[keyof T]

/** Given text members replace the defaults; the others stay. */
function mergeTexts<T extends object>(defaults: T, given: unknown): T {
  if (!isRecord(given)) return { ...defaults }
  const merged = { ...defaults } as Record<string, unknown>
  for (const key of Object.keys(defaults) as TextFields<T>[]) {
    const value = given[key as string]
    if (typeof value === 'string') merged[key as string] = value
  }
  return merged as T
}

function textEntries(value: unknown): Record<string, string> {
  if (!isRecord(value)) return {}
  return Object.fromEntries(Object.entries(value).filter((entry): entry is [string, string] => typeof entry[1] === 'string'))
}

/** The brand record for given brand settings; resolving a resolved record changes nothing. */
export function resolveBrand(settings?: unknown): BrandRecord {
  const given: UnknownRecord = isRecord(settings) ? settings : {}
  const content = isRecord(given.content) ? given.content : {}
  const top = mergeTexts(
    { name: DEFAULT_BRAND.name, assistantName: DEFAULT_BRAND.assistantName, apiName: DEFAULT_BRAND.apiName, logoPath: DEFAULT_BRAND.logoPath, faviconPath: DEFAULT_BRAND.faviconPath },
    given,
  )
  return {
    ...top,
    typography: mergeTexts(DEFAULT_BRAND.typography, given.typography),
    lightTheme: mergeTexts(DEFAULT_BRAND.lightTheme, given.lightTheme),
    darkTheme: mergeTexts(DEFAULT_BRAND.darkTheme, given.darkTheme),
    content: {
      ...mergeTexts(
        { tagline: DEFAULT_BRAND.content.tagline, defaultTitle: DEFAULT_BRAND.content.defaultTitle, defaultDescription: DEFAULT_BRAND.content.defaultDescription },
        content,
      ),
      contentOverrides: { ...DEFAULT_BRAND.content.contentOverrides, ...textEntries(content.contentOverrides) },
    },
  }
}

/** Style variables of the typography and of one theme's token set. */
export function brandStyleVariables(brand: BrandRecord, dark: boolean): Record<string, string> {
  const tokens = dark ? brand.darkTheme : brand.lightTheme
  const variables: Record<string, string> = {}
  for (const [token, variable] of Object.entries(THEME_TOKEN_VARIABLES)) {
    variables[variable] = tokens[token as keyof ThemeTokens]
  }
  for (const [field, variable] of Object.entries(TYPOGRAPHY_VARIABLES)) {
    variables[variable] = brand.typography[field as keyof typeof TYPOGRAPHY_VARIABLES]
  }
  return variables
}

