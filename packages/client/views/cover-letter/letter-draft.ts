import { computed, onBeforeUnmount, reactive, ref } from 'vue'
import type { CoverLetterTemplate } from './cover-letter-record'

/** How long the editor waits after the last edit before it saves by itself. */
export const AUTOSAVE_DELAY_MS = 1200

export interface LetterForm {
  company: string
  position: string
  template: CoverLetterTemplate
  text: string
}

/** What decides whether the letter has unsaved changes. */
export function letterFingerprint(form: LetterForm): string {
  return JSON.stringify([form.company.trim(), form.position.trim(), form.template, form.text.trim()])
}

/**
 * The detail editor's draft: dirty tracking against the last saved fingerprint, and an
 * autosave that runs `save` once edits have paused for the delay.
 */
export function useLetterDraft(save: () => Promise<void>) {
  const form = reactive<LetterForm>({ company: '', position: '', template: 'professional', text: '' })
  const savedFingerprint = ref(letterFingerprint(form))
  const isDirty = computed(() => letterFingerprint(form) !== savedFingerprint.value)
  let timer: ReturnType<typeof setTimeout> | undefined

  function cancelAutosave(): void {
    if (timer !== undefined) clearTimeout(timer)
    timer = undefined
  }

  /** Called on every editor edit: (re)starts the wait. */
  function scheduleAutosave(): void {
    cancelAutosave()
    timer = setTimeout(() => {
      timer = undefined
      if (isDirty.value) void save()
    }, AUTOSAVE_DELAY_MS)
  }

  /** Replaces the draft and takes it as saved. */
  function apply(values: LetterForm): void {
    Object.assign(form, values)
    markSaved()
  }

  function markSaved(): void {
    savedFingerprint.value = letterFingerprint(form)
  }

  onBeforeUnmount(cancelAutosave)
  return { form, isDirty, scheduleAutosave, cancelAutosave, apply, markSaved }
}
