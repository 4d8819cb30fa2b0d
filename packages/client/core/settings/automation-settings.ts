import { asBoolean, asMember, asNumber, asText, isRecord } from '~/core/records/normalizers'
import { normalizeJobProviderSettings, type JobProviderSettings } from './job-provider-settings'

export const SPEECH_PROVIDERS = ['browser', 'openai', 'huggingface', 'local', 'custom'] as const
export type SpeechProvider = (typeof SPEECH_PROVIDERS)[number]
export const SPEECH_FORMATS = ['mp3', 'wav'] as const
export const AUTOMATION_BROWSERS = ['chrome', 'chromium', 'edge'] as const
export type AutomationBrowser = (typeof AUTOMATION_BROWSERS)[number]

export interface SpeechSettings {
  locale: string
  stt: { provider: SpeechProvider; model: string; endpoint: string }
  tts: { provider: SpeechProvider; model: string; endpoint: string; voice: string; format: (typeof SPEECH_FORMATS)[number] }
}

export interface AutomationSettings {
  headless: boolean
  defaultTimeout: number
  screenshotRetention: number
  maxConcurrentRuns: number
  defaultBrowser: AutomationBrowser
  enableSmartSelectors: boolean
  autoSaveScreenshots: boolean
  speech: SpeechSettings
  jobProviders: JobProviderSettings
}

/** Limits the form offers, as [min, max]. */
export const AUTOMATION_LIMITS = {
  defaultTimeout: [1, 120],
  screenshotRetention: [1, 30],
  maxConcurrentRuns: [1, 5],
} as const

const DEFAULT_TIMEOUT_SECONDS = 90
// Older workspaces stored 30 s as their default; it is read as today's default.
const LEGACY_DEFAULT_TIMEOUT_SECONDS = 30

function text(value: unknown, fallback: string): string {
  return asText(value) ?? fallback
}

export function normalizeSpeechSettings(value: unknown): SpeechSettings {
  const given = isRecord(value) ? value : {}
  const stt = isRecord(given.stt) ? given.stt : {}
  const tts = isRecord(given.tts) ? given.tts : {}
  return {
    locale: text(given.locale, 'en-US'),
    stt: {
      provider: asMember(stt.provider, SPEECH_PROVIDERS) ?? 'local',
      model: text(stt.model, 'whisper-tiny'),
      endpoint: text(stt.endpoint, 'http://127.0.0.1:8090/v1'),
    },
    tts: {
      provider: asMember(tts.provider, SPEECH_PROVIDERS) ?? 'local',
      model: text(tts.model, 'kokoro'),
      endpoint: text(tts.endpoint, 'http://127.0.0.1:8880/v1'),
      voice: text(tts.voice, 'af_heart'),
      format: asMember(tts.format, SPEECH_FORMATS) ?? 'wav',
    },
  }
}

function integerOr(value: unknown, fallback: number): number {
  const number = asNumber(value)
  return number === undefined ? fallback : Math.trunc(number)
}

/** Stored automation settings over the defaults; a field of the wrong type takes its default. */
export function normalizeAutomationSettings(value: unknown): AutomationSettings {
  const given = isRecord(value) ? value : {}
  const timeout = integerOr(given.defaultTimeout, DEFAULT_TIMEOUT_SECONDS)
  return {
    headless: asBoolean(given.headless) ?? true,
    defaultTimeout: timeout === LEGACY_DEFAULT_TIMEOUT_SECONDS ? DEFAULT_TIMEOUT_SECONDS : timeout,
    screenshotRetention: integerOr(given.screenshotRetention, 7),
    maxConcurrentRuns: integerOr(given.maxConcurrentRuns, 1),
    defaultBrowser: asMember(given.defaultBrowser, AUTOMATION_BROWSERS) ?? 'chrome',
    enableSmartSelectors: asBoolean(given.enableSmartSelectors) ?? true,
    autoSaveScreenshots: asBoolean(given.autoSaveScreenshots) ?? true,
    speech: normalizeSpeechSettings(given.speech),
    jobProviders: normalizeJobProviderSettings(given.jobProviders),
  }
}
