import { shallowRef } from 'vue'
import { persistedValues } from '~/core/storage/persisted-values'

export const API_KEY_NAME = 'kor_api_key'

/** Read once when the API client is created; afterwards the held value is the truth. */
const heldKey = shallowRef<string | undefined>()
let loaded = false

/** The key as persisted right now (raw requests read it afresh at each call). */
export function readPersistedApiKey(): string | undefined {
  const value = persistedValues().read(API_KEY_NAME)?.trim()
  return value ? value : undefined
}

export function loadStoredApiKey(): void {
  heldKey.value = readPersistedApiKey()
  loaded = true
}

export function getStoredApiKey(): string | undefined {
  if (!loaded) loadStoredApiKey()
  return heldKey.value
}

/** Holds and persists a key; nothing removes it from both. */
export function setStoredApiKey(key: string | null | undefined): void {
  const value = key?.trim() || undefined
  heldKey.value = value
  loaded = true
  if (value) persistedValues().write(API_KEY_NAME, value, { sameSite: 'Strict' })
  else persistedValues().remove(API_KEY_NAME)
}
