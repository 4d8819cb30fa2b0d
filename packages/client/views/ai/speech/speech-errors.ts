/** The speech error codes; each has its text under `aiChatCommon.voice.errors`. */
export const SPEECH_ERROR_CODES = [
  'unsupportedRecognition',
  'unsupportedSynthesis',
  'startFailed',
  'noSpeech',
  'aborted',
  'audioCapture',
  'network',
  'notAllowed',
  'serviceNotAllowed',
  'badGrammar',
  'languageNotSupported',
  'canceled',
  'interrupted',
  'audioBusy',
  'audioHardware',
  'synthesisUnavailable',
  'synthesisFailed',
  'languageUnavailable',
  'voiceUnavailable',
  'textTooLong',
  'invalidArgument',
  'unknown',
] as const
export type SpeechErrorCode = (typeof SPEECH_ERROR_CODES)[number]

const RECOGNITION_ERRORS: Record<string, SpeechErrorCode> = {
  'no-speech': 'noSpeech',
  aborted: 'aborted',
  'audio-capture': 'audioCapture',
  network: 'network',
  'not-allowed': 'notAllowed',
  'service-not-allowed': 'serviceNotAllowed',
  'bad-grammar': 'badGrammar',
  'language-not-supported': 'languageNotSupported',
}

const SYNTHESIS_ERRORS: Record<string, SpeechErrorCode> = {
  canceled: 'canceled',
  interrupted: 'interrupted',
  'audio-busy': 'audioBusy',
  'audio-hardware': 'audioHardware',
  network: 'network',
  'synthesis-unavailable': 'synthesisUnavailable',
  'synthesis-failed': 'synthesisFailed',
  'language-unavailable': 'languageUnavailable',
  'voice-unavailable': 'voiceUnavailable',
  'text-too-long': 'textTooLong',
  'invalid-argument': 'invalidArgument',
}

/** The code of a device recognition error ("no-speech" → noSpeech; anything else unknown). */
export function recognitionErrorCode(error: unknown): SpeechErrorCode {
  return (typeof error === 'string' && Object.hasOwn(RECOGNITION_ERRORS, error) && RECOGNITION_ERRORS[error]) || 'unknown'
}

/** The code of a device synthesis error ("audio-busy" → audioBusy; anything else unknown). */
export function synthesisErrorCode(error: unknown): SpeechErrorCode {
  return (typeof error === 'string' && Object.hasOwn(SYNTHESIS_ERRORS, error) && SYNTHESIS_ERRORS[error]) || 'unknown'
}
