import { computed, ref, watch, type ComputedRef, type Ref } from 'vue'
import { describeError } from '~/core/api/describe-error'
import { translate } from '~/core/i18n/translate'
import { isRecord } from '~/core/records/normalizers'
import { updateSettings } from '~/core/settings/settings-store'
import { pushToast } from '~/core/state/toasts'
import {
  DEFAULT_SPEECH_PROFILE,
  DEFAULT_STT_ENDPOINT,
  DEFAULT_TTS_ENDPOINT,
  defaultModel,
  readSpeechProfile,
  STT_MODEL_SUGGESTIONS,
  TTS_MODEL_SUGGESTIONS,
  type SttProvider,
  type TtsProvider,
} from './speech-profile'

/** The six values the editor changes. */
export interface SpeechProfileDraft {
  sttProvider: SttProvider
  sttModel: string
  sttEndpoint: string
  ttsProvider: TtsProvider
  ttsModel: string
  ttsEndpoint: string
}

function draftOf(automationSettings: unknown): SpeechProfileDraft {
  const profile = readSpeechProfile(automationSettings)
  return {
    sttProvider: profile.stt.provider,
    sttModel: profile.stt.model,
    sttEndpoint: profile.stt.endpoint,
    ttsProvider: profile.tts.provider,
    ttsModel: profile.tts.model,
    ttsEndpoint: profile.tts.endpoint,
  }
}

/** An endpoint field that is blank (the default applies) or an http(s) address. */
export function isEndpointAddress(text: string): boolean {
  const trimmed = text.trim()
  if (!trimmed) return true
  try {
    const url = new URL(trimmed)
    return url.protocol === 'http:' || url.protocol === 'https:'
  } catch {
    return false
  }
}

/** When the provider changes, a model that is not among its suggestions gives way to its first. */
export function modelForProvider(model: string, suggestions: readonly string[]): string {
  return suggestions.includes(model) ? model : (suggestions[0] ?? model)
}

/**
 * The speech profile editor: a working copy of the stored profile (refreshed
 * whenever the settings change), whether it differs, and saving it as
 * `automationSettings.speech`.
 */
export function useSpeechProfileEditor(automationSettings: ComputedRef<unknown>, language: Ref<string>) {
  const draft = ref<SpeechProfileDraft>(draftOf(undefined))
  const saving = ref(false)
  watch(automationSettings, (stored) => (draft.value = draftOf(stored)), { immediate: true })
  // Only the user's choice of provider moves the model along, never a refill from the settings.
  function chooseSttProvider(provider: SttProvider): void {
    draft.value.sttProvider = provider
    draft.value.sttModel = modelForProvider(draft.value.sttModel, STT_MODEL_SUGGESTIONS[provider])
  }
  function chooseTtsProvider(provider: TtsProvider): void {
    draft.value.ttsProvider = provider
    draft.value.ttsModel = modelForProvider(draft.value.ttsModel, TTS_MODEL_SUGGESTIONS[provider])
  }

  const dirty = computed(() => {
    const stored = draftOf(automationSettings.value)
    const current = draft.value
    return (
      current.sttProvider !== stored.sttProvider ||
      current.ttsProvider !== stored.ttsProvider ||
      (['sttModel', 'sttEndpoint', 'ttsModel', 'ttsEndpoint'] as const).some((field) => current[field].trim() !== stored[field].trim())
    )
  })
  const showsKokoroHint = computed(
    () => draft.value.ttsProvider === 'local' || draft.value.ttsProvider === 'browser' || draft.value.sttProvider === 'browser',
  )

  async function save(): Promise<void> {
    if (!dirty.value || saving.value) return
    saving.value = true
    const stored = isRecord(automationSettings.value) && isRecord(automationSettings.value.speech) ? automationSettings.value.speech : {}
    const storedStt = isRecord(stored.stt) ? stored.stt : {}
    const storedTts = isRecord(stored.tts) ? stored.tts : {}
    const current = draft.value
    const speech = {
      ...stored,
      locale: typeof stored.locale === 'string' && stored.locale.trim() ? stored.locale : language.value || DEFAULT_SPEECH_PROFILE.locale,
      stt: {
        ...storedStt,
        provider: current.sttProvider,
        model: current.sttModel.trim() || defaultModel('stt', current.sttProvider),
        endpoint: current.sttEndpoint.trim() || DEFAULT_STT_ENDPOINT,
      },
      tts: {
        ...storedTts,
        provider: current.ttsProvider,
        model: current.ttsModel.trim() || defaultModel('tts', current.ttsProvider),
        endpoint: current.ttsEndpoint.trim() || DEFAULT_TTS_ENDPOINT,
      },
    }
    try {
      const automation = isRecord(automationSettings.value) ? automationSettings.value : {}
      await updateSettings({ automationSettings: { ...automation, speech } })
      pushToast(translate('aiChatPage.speechProfile.saved'), 'success')
    } catch (failure) {
      pushToast(describeError(failure, translate('aiChatPage.speechProfile.saveFailed')), 'error')
    } finally {
      saving.value = false
    }
  }

  return { draft, saving, dirty, showsKokoroHint, chooseSttProvider, chooseTtsProvider, save }
}
