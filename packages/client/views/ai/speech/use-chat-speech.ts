import { computed, onBeforeUnmount, onMounted, ref, shallowRef, watch, type ComputedRef, type Ref } from 'vue'
import { translate } from '~/core/i18n/translate'
import { STATE_KEYS } from '~/core/state/state-keys'
import { useSharedState } from '~/core/state/shared-state'
import type { ChatMessage } from '../chat-message'
import { createDeviceRecognition, readRecognitionResults, type RecognitionService } from './device-recognition'
import { useDeviceSynthesis, type SpeakOptions } from './device-synthesis'
import { createMicrophoneRecorder } from './microphone-recorder'
import { playAudio, serverVoice, synthesizeSpeech, transcribeRecording } from './server-speech'
import { recognitionErrorCode, type SpeechErrorCode } from './speech-errors'
import { recognitionEngine, speechLanguage, synthesisEngine, type SpeechProfile } from './speech-profile'
import { chooseVoice } from './voice-choice'

export interface ChatSpeechOptions {
  profile: ComputedRef<SpeechProfile>
  /** The view's language. */
  language: Ref<string>
  messages: Readonly<Ref<readonly ChatMessage[]>>
  /** Gets the spoken text whenever the transcript grows. */
  onTranscript: (text: string) => void
}

/** Hint keys under `aiChatCommon.voice.support` for what the device cannot do. */
type SupportHint = 'none' | 'unavailable' | 'playbackUnavailable' | 'inputUnavailable'

function lastAssistantText(messages: readonly ChatMessage[]): string | undefined {
  for (let index = messages.length - 1; index >= 0; index -= 1) {
    const message = messages[index]
    if (message?.role === 'assistant' && message.content.trim()) return message.content
  }
  return undefined
}

/**
 * Voice input and output of the chat, on the engine the speech profile picks for
 * each direction: the device's Web Speech services, or the server's speech models.
 */
export function useChatSpeech(options: ChatSpeechOptions) {
  const synthesis = useDeviceSynthesis()
  const recorder = createMicrophoneRecorder()
  const recognition = shallowRef<RecognitionService>()
  const listening = ref(false)
  const transcribing = ref(false)
  const speaking = ref(false)
  /** Which engine read the last reply aloud, and whether it stood in for a missing speech server. */
  const lastVoice = ref<{ engine: string; fallback: boolean }>()
  const error = ref<SpeechErrorCode>()
  const transcript = ref('')
  const interim = ref('')
  const autoSpeak = useSharedState(STATE_KEYS.AI_CHAT_AUTO_SPEAK, () => false)
  const voiceId = useSharedState(STATE_KEYS.AI_CHAT_VOICE_ID, () => '')

  const listensOnServer = computed(() => recognitionEngine(options.profile.value) === 'server')
  const speaksOnServer = computed(() => synthesisEngine(options.profile.value) === 'server')
  const recognitionSupported = computed(() => listensOnServer.value || recognition.value !== undefined)
  const synthesisSupported = computed(() => speaksOnServer.value || synthesis.supported)
  const supportHint = computed<SupportHint>(() => {
    if (recognitionSupported.value && synthesisSupported.value) return 'none'
    if (!recognitionSupported.value && !synthesisSupported.value) return 'unavailable'
    return recognitionSupported.value ? 'playbackUnavailable' : 'inputUnavailable'
  })
  const fullTranscript = computed(() => `${transcript.value}${interim.value ? ` ${interim.value}` : ''}`.trim())
  watch(fullTranscript, (text) => {
    if (text) options.onTranscript(text)
  })

  watch(
    [synthesis.voices, options.language],
    ([voices, language]) => {
      voiceId.value = chooseVoice(voices, speechLanguage(language), voiceId.value)
    },
    { immediate: true },
  )

  onMounted(() => {
    const service = createDeviceRecognition()
    if (!service) return
    service.onresult = (event) => {
      const { final, interim: pending } = readRecognitionResults(event)
      transcript.value += final
      interim.value = pending
    }
    service.onerror = (event) => {
      error.value = recognitionErrorCode(event.error)
      listening.value = false
    }
    service.onend = () => {
      listening.value = false
    }
    recognition.value = service
  })

  async function startListening(language: string): Promise<void> {
    error.value = undefined
    transcript.value = ''
    interim.value = ''
    if (listensOnServer.value) {
      if (listening.value) return
      try {
        await recorder.start()
        listening.value = true
      } catch (failure) {
        // A refused permission says so; any other failure means no usable microphone.
        error.value = failure instanceof DOMException && failure.name === 'NotAllowedError' ? 'notAllowed' : 'audioCapture'
      }
      return
    }
    const service = recognition.value
    if (!service) {
      error.value = 'unsupportedRecognition'
      return
    }
    service.lang = speechLanguage(language)
    try {
      service.start()
      listening.value = true
    } catch {
      error.value = 'startFailed'
    }
  }

  async function stopListening(): Promise<void> {
    if (!listensOnServer.value) {
      recognition.value?.stop()
      listening.value = false
      return
    }
    try {
      const recording = await recorder.stop()
      listening.value = false
      transcribing.value = true
      transcript.value = await transcribeRecording(recording, options.profile.value)
    } catch {
      error.value = 'network'
    } finally {
      listening.value = false
      transcribing.value = false
    }
  }

  function toggleListening(): Promise<void> {
    if (listening.value) return stopListening()
    if (!recognitionSupported.value) return Promise.resolve()
    return startListening(options.language.value)
  }

  async function speak(text: string, speakOptions: SpeakOptions = {}): Promise<void> {
    if (!text.trim()) return
    error.value = undefined
    if (speaksOnServer.value) {
      speaking.value = true
      try {
        const audio = await synthesizeSpeech(text, serverVoice(options.profile.value))
        lastVoice.value = { engine: audio.model ?? audio.provider ?? '', fallback: audio.engine === 'espeak-ng' }
        await playAudio(audio.audioBase64, audio.mimeType)
      } catch {
        error.value = 'startFailed'
      } finally {
        speaking.value = false
      }
      return
    }
    if (!synthesis.supported) {
      error.value = 'unsupportedSynthesis'
      return
    }
    synthesis.cancel()
    speaking.value = true
    await synthesis.speak(text, {
      volume: 1,
      language: options.language.value,
      voiceId: voiceId.value,
      ...speakOptions,
    })
    speaking.value = false
    if (synthesis.error.value) error.value = synthesis.error.value
  }

  function replayLatest(): Promise<void> {
    const text = lastAssistantText(options.messages.value)
    return text && synthesisSupported.value ? speak(text) : Promise.resolve()
  }

  function testSpeaker(): Promise<void> {
    return synthesisSupported.value ? speak(translate('aiChatCommon.voice.testPhrase')) : Promise.resolve()
  }

  function stopSpeaking(): void {
    synthesis.cancel()
    speaking.value = false
  }

  watch(
    () => options.messages.value.length,
    (count, previous) => {
      if (count <= previous || !autoSpeak.value || !synthesisSupported.value) return
      const last = options.messages.value[count - 1]
      if (last?.role === 'assistant' && last.content.trim()) void speak(last.content, { language: options.language.value })
    },
  )

  onBeforeUnmount(() => {
    if (listening.value) void stopListening()
    stopSpeaking()
  })

  return {
    listening,
    transcribing,
    speaking,
    lastVoice,
    error,
    transcript,
    interim,
    fullTranscript,
    autoSpeak,
    voiceId,
    voices: synthesis.voices,
    recognitionSupported,
    synthesisSupported,
    supportHint,
    canReplay: computed(() => lastAssistantText(options.messages.value) !== undefined),
    startListening,
    stopListening,
    toggleListening,
    speak,
    replayLatest,
    testSpeaker,
    stopSpeaking,
  }
}

export type ChatSpeech = ReturnType<typeof useChatSpeech>
