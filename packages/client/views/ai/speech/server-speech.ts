import { useApiClient } from '~/core/api/client-instance'
import { describeError } from '~/core/api/describe-error'
import { asNumber, asText, isRecord } from '~/core/records/normalizers'
import { blobToBase64 } from './microphone-recorder'
import { defaultModel, DEFAULT_SERVER_VOICE, type SpeechProfile } from './speech-profile'

const WAV_HEADER_BYTES = 44

export interface SynthesizedSpeech {
  audioBase64: string
  mimeType: string
  bytes: number
  provider?: string
  model?: string
  voice?: string
  /** "server" or "espeak-ng" (no speech server answered). */
  engine?: string
}

/** The file name a recording is uploaded as. */
export function recordingFilename(mimeType: string): string {
  return mimeType.includes('wav') ? 'recording.wav' : 'recording.webm'
}

/** The profile's server voice: `tts.voice` trimmed, else "af_heart". */
export function serverVoice(profile: SpeechProfile): string {
  return profile.tts.voice.trim() || DEFAULT_SERVER_VOICE
}

/** The recording's words, by the profile's speech-to-text server; an empty text is a failure. */
export async function transcribeRecording(recording: Blob, profile: SpeechProfile): Promise<string> {
  const mimeType = recording.type || 'audio/webm'
  const answer = await useApiClient().speech.transcribe.post({
    audioBase64: await blobToBase64(recording),
    mimeType,
    filename: recordingFilename(mimeType),
    provider: profile.stt.provider,
    model: profile.stt.model.trim() || defaultModel('stt', profile.stt.provider),
    endpoint: profile.stt.endpoint,
  })
  if (answer.error) throw new Error(describeError(answer.error))
  const text = isRecord(answer.data) ? asText(answer.data.text)?.trim() : undefined
  if (!text) throw new Error('empty transcription')
  return text
}

/** Spoken audio for a text from the server (its speech server, or espeak-ng there). */
export async function synthesizeSpeech(text: string, voice: string | undefined): Promise<SynthesizedSpeech> {
  const answer = await useApiClient().speech.synthesize.post({ text: text.trim(), ...(voice ? { voice } : {}) })
  if (answer.error) throw new Error(describeError(answer.error))
  const data = isRecord(answer.data) ? answer.data : {}
  const audioBase64 = asText(data.audioBase64)
  const bytes = asNumber(data.bytes) ?? 0
  if (!audioBase64 || bytes < WAV_HEADER_BYTES) throw new Error('empty audio')
  return {
    audioBase64,
    mimeType: asText(data.mimeType) ?? 'audio/wav',
    bytes,
    provider: asText(data.provider),
    model: asText(data.model),
    voice: asText(data.voice),
    engine: asText(data.engine),
  }
}

/** Plays Base64 audio to the end; a refused start of playback is a failure. */
export function playAudio(audioBase64: string, mimeType: string): Promise<void> {
  const binary = atob(audioBase64)
  const bytes = Uint8Array.from(binary, (char) => char.charCodeAt(0))
  const url = URL.createObjectURL(new Blob([bytes], { type: mimeType }))
  const audio = new Audio(url)
  return new Promise<void>((resolve, reject) => {
    const finish = (outcome: () => void) => {
      URL.revokeObjectURL(url)
      outcome()
    }
    audio.onended = () => finish(resolve)
    audio.onerror = () => finish(() => reject(new Error('playback failed')))
    audio.play().catch((error: unknown) => finish(() => reject(error instanceof Error ? error : new Error('playback refused'))))
  })
}
