import type { Ref } from 'vue'
import { describeError } from '~/core/api/describe-error'
import { toast } from '~/core/state/toasts'

export type SaveState = 'idle' | 'saving' | 'success' | 'error'

export const SAVE_STATE_KEYS: Record<Exclude<SaveState, 'idle'>, string> = {
  saving: 'settings.saveState.saving',
  success: 'settings.saveState.saved',
  error: 'settings.saveState.error',
}

export interface SaveTexts {
  success: string
  fallback: string
}

/**
 * Runs one save of a settings section: the state goes to saving, then to success with
 * its toast or to error with the failure's text. Gives whether the save succeeded.
 */
export async function runSave(state: Ref<SaveState>, save: () => Promise<unknown>, texts: SaveTexts): Promise<boolean> {
  state.value = 'saving'
  try {
    await save()
  } catch (error) {
    state.value = 'error'
    toast.error(describeError(error, texts.fallback))
    return false
  }
  state.value = 'success'
  toast.success(texts.success)
  return true
}

/** A refusal found before anything is sent. */
export function refuseSave(state: Ref<SaveState>, message: string): void {
  state.value = 'error'
  toast.error(message)
}
