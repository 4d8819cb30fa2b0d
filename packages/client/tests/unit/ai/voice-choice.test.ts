import { describe, expect, it } from 'vitest'
import { chooseVoice, findVoice, type DeviceVoice } from '~/views/ai/speech/voice-choice'

const voice = (voiceURI: string, lang: string, isDefault = false): DeviceVoice => ({ voiceURI, name: voiceURI, lang, default: isDefault })
const voices = [voice('English', 'en-US', true), voice('Québécois', 'fr-CA'), voice('Nihongo', 'ja-JP')]

describe('voice choice', () => {
  it.each([
    ['keeps a chosen voice the device still has', 'fr-FR', 'Nihongo', 'Nihongo'],
    ['drops a chosen voice that is gone', 'ja-jp', 'Gone', 'Nihongo'],
    ['matches the language ignoring case', 'JA-jp', '', 'Nihongo'],
    ['falls back to the primary language', 'fr-FR', '', 'Québécois'],
    ['then to the device default', 'de-DE', '', 'English'],
  ])('%s', (_name, language, current, expected) => {
    expect(chooseVoice(voices, language, current)).toBe(expected)
  })

  it('takes the first voice without a default, and none without voices', () => {
    expect(chooseVoice([voice('A', 'de-DE'), voice('B', 'it-IT')], 'es-ES', '')).toBe('A')
    expect(chooseVoice([], 'en-US', 'A')).toBe('')
  })

  it('finds the voice to speak with by URI, exact name, then a name containing the id', () => {
    const named = [
      { voiceURI: 'urn:1', name: 'Samantha', lang: 'en-US', default: false },
      { voiceURI: 'urn:2', name: 'Google français', lang: 'fr-FR', default: false },
    ]
    expect(findVoice(named, 'urn:2')?.name).toBe('Google français')
    expect(findVoice(named, 'Samantha')?.voiceURI).toBe('urn:1')
    expect(findVoice(named, 'FRANÇAIS')?.voiceURI).toBe('urn:2')
    expect(findVoice(named, 'nobody')).toBeUndefined()
  })
})
