import { asText, asTextList, isRecord, readJson } from '~/core/records/normalizers'

export interface RuntimeI18nConfig {
  defaultLocale: string
  fallbackLocale: string
  localeCookieKey: string
  supportedLocales: string[]
}

/** The public configuration record carried by the entry page, read once at start. */
export interface RuntimeConfig {
  apiBase: string
  wsBase: string
  appTitle: string
  appDescription: string
  /** Raw values: the query cache reads them with its own tolerant rules. */
  queryStaleTimeMs: unknown
  queryRetryCount: unknown
  queryRefetchOnFocus: unknown
  i18n: RuntimeI18nConfig
  /**
   * One-time token the desktop host made for this workspace's first key, handed only to
   * its own window while no key exists; absent everywhere else.
   */
  desktopSetupToken?: string
}

export const RUNTIME_CONFIG_ELEMENT_ID = 'kor-runtime-config'

const DEFAULT_TITLE = 'Korvane - Career OS for Game Industry Hiring'
const DEFAULT_DESCRIPTION =
  'Plan applications, tailor resumes, prep interviews, and run job-search automation from one workspace built for game industry hiring.'

export function normalizeRuntimeConfig(value: unknown): RuntimeConfig {
  const record = isRecord(value) ? value : {}
  const i18n = isRecord(record.i18n) ? record.i18n : {}
  const supported = asTextList(i18n.supportedLocales)
  return {
    apiBase: asText(record.apiBase)?.trim() || '/',
    wsBase: asText(record.wsBase)?.trim() ?? '',
    appTitle: asText(record.appTitle) ?? DEFAULT_TITLE,
    appDescription: asText(record.appDescription) ?? DEFAULT_DESCRIPTION,
    queryStaleTimeMs: record.queryStaleTimeMs,
    queryRetryCount: record.queryRetryCount,
    queryRefetchOnFocus: record.queryRefetchOnFocus,
    i18n: {
      defaultLocale: asText(i18n.defaultLocale) ?? 'en-US',
      fallbackLocale: asText(i18n.fallbackLocale) ?? 'en-US',
      localeCookieKey: asText(i18n.localeCookieKey) ?? 'kor-locale',
      supportedLocales: supported.length > 0 ? supported : ['en-US', 'es-ES', 'fr-FR', 'ja-JP'],
    },
    desktopSetupToken: asText(record.desktopSetupToken)?.trim() || undefined,
  }
}

export function readRuntimeConfig(doc: Document = document): RuntimeConfig {
  const element = doc.getElementById(RUNTIME_CONFIG_ELEMENT_ID)
  return normalizeRuntimeConfig(readJson(element?.textContent ?? ''))
}

let current: RuntimeConfig | undefined

/** The configuration of this page, read on first use. */
export function runtimeConfig(): RuntimeConfig {
  current ??= readRuntimeConfig()
  return current
}

/** Base of socket URLs: the socket base, else the API base, else "/". */
export function socketBase(config: RuntimeConfig): string {
  return config.wsBase || config.apiBase || '/'
}
