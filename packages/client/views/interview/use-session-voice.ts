import { onScopeDispose, ref, watch, type Ref } from 'vue'
import type { InterviewSession, VoiceSettings } from './interview-session-record'

interface RecognitionResult {
  readonly isFinal: boolean
  readonly 0: { transcript: string; confidence: number }
}
interface RecognitionEvent {
  readonly resultIndex: number
  readonly results: ArrayLike<RecognitionResult>
}
interface Recognition {
  continuous: boolean
  interimResults: boolean
  lang: string
  onresult: ((event: RecognitionEvent) => void) | null
  onend: (() => void) | null
  onerror: (() => void) | null
  start(): void
  stop(): void
}
type RecognitionConstructor = new () => Recognition

function recognitionConstructor(): RecognitionConstructor | undefined {
  const scope = globalThis as unknown as { SpeechRecognition?: RecognitionConstructor; webkitSpeechRecognition?: RecognitionConstructor }
  return scope.SpeechRecognition ?? scope.webkitSpeechRecognition
}

/** The device voice the settings name: by voice URI, by name, or by a case-insensitive part of the name. */
export function matchVoice(voices: readonly SpeechSynthesisVoice[], voiceId: string | undefined): SpeechSynthesisVoice | undefined {
  if (!voiceId) return undefined
  const lower = voiceId.toLowerCase()
  return (
    voices.find((voice) => voice.voiceURI === voiceId) ??
    voices.find((voice) => voice.name === voiceId) ??
    voices.find((voice) => voice.name.toLowerCase().includes(lower))
  )
}

function speak(text: string, settings: VoiceSettings | undefined): void {
  const synthesis = globalThis.speechSynthesis
  if (!synthesis || typeof SpeechSynthesisUtterance === 'undefined') return
  const utterance = new SpeechSynthesisUtterance(text)
  utterance.lang = settings?.language ?? 'en-US'
  utterance.rate = settings?.rate ?? 1
  utterance.pitch = settings?.pitch ?? 1
  utterance.volume = Math.min(1, Math.max(0, settings?.volume ?? 1))
  const voice = matchVoice(synthesis.getVoices(), settings?.voiceId)
  if (voice) utterance.voice = voice
  synthesis.cancel()
  synthesis.speak(utterance)
}

export interface SessionVoice {
  /** Whether the device offers speech recognition. */
  supported: boolean
  listening: Ref<boolean>
  toggle: () => void
  stop: () => void
}

/**
 * Spoken questions and dictated answers for a session in voice mode. Questions are read
 * aloud as they become current; a dictated transcript (final text, a space, interim text)
 * replaces the response.
 */
export function useSessionVoice(
  session: () => InterviewSession | undefined,
  questionText: () => string | undefined,
  onTranscript: (text: string) => void,
  listening: Ref<boolean> = ref(false),
): SessionVoice {
  const Constructor = recognitionConstructor()
  let recognition: Recognition | undefined
  const voiceMode = () => session()?.config.enableVoiceMode === true

  watch(questionText, (text) => {
    if (text && voiceMode()) speak(text, session()?.config.voiceSettings)
  }, { immediate: true })

  function stop(): void {
    recognition?.stop()
    recognition = undefined
    listening.value = false
  }

  function start(): void {
    if (!Constructor) return
    const next = new Constructor()
    next.continuous = true
    next.interimResults = true
    next.lang = session()?.config.voiceSettings?.language ?? 'en-US'
    let finalText = ''
    next.onresult = (event) => {
      let interim = ''
      for (let index = event.resultIndex; index < event.results.length; index += 1) {
        const result = event.results[index]!
        if (result.isFinal) finalText += result[0].transcript
        else interim += result[0].transcript
      }
      const text = `${finalText} ${interim}`.trim()
      if (text) onTranscript(text)
    }
    // Recognition errors are not shown here: listening simply ends.
    next.onend = next.onerror = () => {
      if (recognition === next) stop()
    }
    recognition = next
    listening.value = true
    next.start()
  }

  onScopeDispose(() => {
    stop()
    globalThis.speechSynthesis?.cancel()
  })

  return { supported: Constructor !== undefined, listening, toggle: () => (listening.value ? stop() : start()), stop }
}
