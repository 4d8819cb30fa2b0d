import { asMember, asText, isRecord } from '~/core/records/normalizers'

export const STT_PROVIDERS = ['browser', 'openai', 'huggingface', 'local', 'custom'] as const
export type SttProvider = (typeof STT_PROVIDERS)[number]
export const TTS_PROVIDERS = ['browser', 'local'] as const
export type TtsProvider = (typeof TTS_PROVIDERS)[number]

export interface SpeechDirection<P extends string> {
  provider: P
  model: string
  endpoint: string
}

/** The speech profile stored as `automationSettings.speech`. */
export interface SpeechProfile {
  locale: string
  stt: SpeechDirection<SttProvider>
  tts: SpeechDirection<TtsProvider> & { voice: string; format: string }
}

export const DEFAULT_STT_ENDPOINT = 'http://127.0.0.1:8090/v1'
export const DEFAULT_TTS_ENDPOINT = 'http://127.0.0.1:8880/v1'
export const DEFAULT_SERVER_VOICE = 'af_heart'
export const DEFAULT_SPEECH_LANGUAGE = 'en-US'

/** Model suggestions by provider; the first is the provider's default model. */
export const STT_MODEL_SUGGESTIONS: Record<SttProvider, readonly string[]> = {
  browser: ['browser-default'],
  openai: ['gpt-4o-mini-transcribe', 'gpt-4o-transcribe'],
  huggingface: ['openai/whisper-large-v3-turbo'],
  local: ['whisper-tiny', 'whisper-small', 'whisper-large-v3-turbo', 'distil-whisper-large-v3'],
  custom: ['custom-stt-model'],
}
export const TTS_MODEL_SUGGESTIONS: Record<TtsProvider, readonly string[]> = {
  browser: ['browser-default'],
  local: ['kokoro'],
}

export const DEFAULT_SPEECH_PROFILE: SpeechProfile = {
  locale: DEFAULT_SPEECH_LANGUAGE,
  stt: { provider: 'local', model: 'whisper-tiny', endpoint: DEFAULT_STT_ENDPOINT },
  tts: { provider: 'local', model: 'kokoro', endpoint: DEFAULT_TTS_ENDPOINT, voice: DEFAULT_SERVER_VOICE, format: 'wav' },
}

export function defaultModel(direction: 'stt', provider: SttProvider): string
export function defaultModel(direction: 'tts', provider: TtsProvider): string
export function defaultModel(direction: 'stt' | 'tts', provider: string): string {
  const suggestions = direction === 'stt' ? STT_MODEL_SUGGESTIONS[provider as SttProvider] : TTS_MODEL_SUGGESTIONS[provider as TtsProvider]
  return suggestions[0] ?? ''
}

/**
 * The profile stored in a settings record's automation settings, defaults filled
 * in. A speech-to-text provider outside the five is read as "local"; a
 * text-to-speech provider other than "browser" means the server speaks.
 */
export function readSpeechProfile(automationSettings: unknown): SpeechProfile {
  const speech = isRecord(automationSettings) && isRecord(automationSettings.speech) ? automationSettings.speech : {}
  const stt = isRecord(speech.stt) ? speech.stt : {}
  const tts = isRecord(speech.tts) ? speech.tts : {}
  const defaults = DEFAULT_SPEECH_PROFILE
  const text = (value: unknown, fallback: string) => asText(value)?.trim() ?? fallback
  return {
    locale: text(speech.locale, defaults.locale),
    stt: {
      provider: asMember(stt.provider, STT_PROVIDERS) ?? 'local',
      model: text(stt.model, defaults.stt.model),
      endpoint: text(stt.endpoint, defaults.stt.endpoint),
    },
    tts: {
      provider: tts.provider === 'browser' ? 'browser' : 'local',
      model: text(tts.model, defaults.tts.model),
      endpoint: text(tts.endpoint, defaults.tts.endpoint),
      voice: text(tts.voice, defaults.tts.voice),
      format: text(tts.format, defaults.tts.format),
    },
  }
}

/** Which engine listens and which speaks: the device's own ("browser") or the server's. */
export function recognitionEngine(profile: SpeechProfile): 'browser' | 'server' {
  return profile.stt.provider === 'browser' ? 'browser' : 'server'
}
export function synthesisEngine(profile: SpeechProfile): 'browser' | 'server' {
  return profile.tts.provider === 'browser' ? 'browser' : 'server'
}

/** A language tag, trimmed; "en-US" when blank. */
export function speechLanguage(language: unknown): string {
  return (typeof language === 'string' && language.trim()) || DEFAULT_SPEECH_LANGUAGE
}
