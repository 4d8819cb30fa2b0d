/** The part of the Web Speech recognition service the chat uses. */
export interface RecognitionService {
  continuous: boolean
  interimResults: boolean
  lang: string
  onresult: ((event: RecognitionResultEvent) => void) | null
  onerror: ((event: { error: string }) => void) | null
  onend: (() => void) | null
  start(): void
  stop(): void
}

export interface RecognitionResultEvent {
  resultIndex: number
  results: ArrayLike<{ isFinal: boolean; 0: { transcript: string } }>
}

type RecognitionConstructor = new () => RecognitionService

/** The device's recognition service, when it has one (continuous, with interim results). */
export function createDeviceRecognition(scope: Record<string, unknown> = globalThis as unknown as Record<string, unknown>): RecognitionService | undefined {
  const Service = (scope.SpeechRecognition ?? scope.webkitSpeechRecognition) as RecognitionConstructor | undefined
  if (typeof Service !== 'function') return undefined
  const recognition = new Service()
  recognition.continuous = true
  recognition.interimResults = true
  return recognition
}

/** The final text a result event adds, and its interim text. */
export function readRecognitionResults(event: RecognitionResultEvent): { final: string; interim: string } {
  let final = ''
  let interim = ''
  for (let index = event.resultIndex; index < event.results.length; index += 1) {
    const result = event.results[index]
    if (!result) continue
    if (result.isFinal) final += result[0].transcript
    else interim += result[0].transcript
  }
  return { final, interim }
}
