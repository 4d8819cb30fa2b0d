import { onBeforeUnmount, onMounted, ref, shallowRef, type Ref } from 'vue'
import { synthesisErrorCode, type SpeechErrorCode } from './speech-errors'
import { speechLanguage } from './speech-profile'
import { findVoice } from './voice-choice'

export interface SpeakOptions {
  rate?: number
  pitch?: number
  volume?: number
  language?: string
  voiceId?: string
}

export interface DeviceSynthesis {
  supported: boolean
  isSpeaking: Ref<boolean>
  isPaused: Ref<boolean>
  error: Ref<SpeechErrorCode | undefined>
  voices: Ref<SpeechSynthesisVoice[]>
  /** Cancels anything playing, then speaks; resolves when the utterance ends or fails. */
  speak(text: string, options?: SpeakOptions): Promise<void>
  pause(): void
  resume(): void
  cancel(): void
}

function clampVolume(volume: number | undefined): number {
  if (volume === undefined || !Number.isFinite(volume)) return 1
  return Math.min(1, Math.max(0, volume))
}

/**
 * The device's own voice (Web Speech synthesis), shared by the chat and the
 * interview views. Its voice list is read when the component mounts and again
 * whenever the device reports a change.
 */
export function useDeviceSynthesis(synthesis: SpeechSynthesis | undefined = globalThis.speechSynthesis): DeviceSynthesis {
  const isSpeaking = ref(false)
  const isPaused = ref(false)
  const error = ref<SpeechErrorCode>()
  const voices = shallowRef<SpeechSynthesisVoice[]>([])
  const loadVoices = () => {
    voices.value = synthesis ? synthesis.getVoices() : []
  }
  onMounted(() => {
    loadVoices()
    synthesis?.addEventListener('voiceschanged', loadVoices)
  })
  onBeforeUnmount(() => synthesis?.removeEventListener('voiceschanged', loadVoices))

  return {
    supported: synthesis !== undefined,
    isSpeaking,
    isPaused,
    error,
    voices,
    speak(text, options = {}) {
      if (!synthesis) return Promise.resolve()
      synthesis.cancel()
      const utterance = new SpeechSynthesisUtterance(text)
      utterance.rate = options.rate ?? 1
      utterance.pitch = options.pitch ?? 1
      utterance.volume = clampVolume(options.volume)
      utterance.lang = speechLanguage(options.language)
      const voice = findVoice(voices.value, options.voiceId)
      if (voice) utterance.voice = voice
      error.value = undefined
      return new Promise<void>((resolve) => {
        utterance.onstart = () => {
          isSpeaking.value = true
        }
        utterance.onend = () => {
          isSpeaking.value = false
          isPaused.value = false
          resolve()
        }
        utterance.onerror = (event) => {
          error.value = synthesisErrorCode(event.error)
          isSpeaking.value = false
          isPaused.value = false
          resolve()
        }
        synthesis.speak(utterance)
      })
    },
    pause() {
      if (!synthesis || !isSpeaking.value || isPaused.value) return
      synthesis.pause()
      isPaused.value = true
    },
    resume() {
      if (!synthesis || !isPaused.value) return
      synthesis.resume()
      isPaused.value = false
    },
    cancel() {
      if (!synthesis || !isSpeaking.value) return
      synthesis.cancel()
      isSpeaking.value = false
      isPaused.value = false
    },
  }
}
