/** The parts of a device voice the choice reads. */
export interface DeviceVoice {
  voiceURI: string
  name: string
  lang: string
  default: boolean
}

/**
 * The device voice to speak with: the current choice while the device still has
 * it; else the voice of exactly the language (case ignored), else one of the same
 * primary language, else the device's default, else the first; empty without voices.
 */
export function chooseVoice(voices: readonly DeviceVoice[], language: string, current: string): string {
  if (voices.length === 0) return ''
  if (current && voices.some((voice) => voice.voiceURI === current)) return current
  const wanted = language.toLowerCase()
  const primary = `${wanted.split('-')[0]}-`
  const pick =
    voices.find((voice) => voice.lang.toLowerCase() === wanted) ??
    voices.find((voice) => voice.lang.toLowerCase().startsWith(primary)) ??
    voices.find((voice) => voice.default) ??
    voices[0]
  return pick?.voiceURI ?? ''
}

/** The voice `speak` uses for a requested id: by URI, else by name, else by a name containing it. */
export function findVoice<V extends DeviceVoice>(voices: readonly V[], requested: string | undefined): V | undefined {
  if (!requested) return undefined
  const lowered = requested.toLowerCase()
  return (
    voices.find((voice) => voice.voiceURI === requested) ??
    voices.find((voice) => voice.name === requested) ??
    voices.find((voice) => voice.name.toLowerCase().includes(lowered))
  )
}
