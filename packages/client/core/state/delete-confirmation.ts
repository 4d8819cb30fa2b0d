import { ref, type Ref } from 'vue'
import { describeError } from '~/core/api/describe-error'
import { toast } from './toasts'

export interface DeleteConfirmation<Id> {
  /** Whether the confirmation dialog is open. */
  showDeleteDialog: Ref<boolean>
  /** The item waiting for confirmation. */
  pendingDeleteId: Ref<Id | undefined>
  /** Remembers the id and opens the dialog. */
  requestDelete: (id: Id) => void
  /** Forgets the id; the dialog stays as it is. */
  clearDeleteState: () => void
  /** Forgets the id and closes the dialog. */
  closeDeleteDialog: () => void
}

export function useDeleteConfirmation<Id>(): DeleteConfirmation<Id> {
  const showDeleteDialog = ref(false)
  const pendingDeleteId = ref<Id>() as Ref<Id | undefined>
  return {
    showDeleteDialog,
    pendingDeleteId,
    requestDelete(id) {
      pendingDeleteId.value = id
      showDeleteDialog.value = true
    },
    clearDeleteState() {
      pendingDeleteId.value = undefined
    },
    closeDeleteDialog() {
      pendingDeleteId.value = undefined
      showDeleteDialog.value = false
    },
  }
}

export interface ConfirmedDelete<Id> {
  /** Deletes the item; a failure is reported with `failureText`. */
  remove: (id: Id) => Promise<void>
  successText: string
  failureText: string
}

/**
 * Takes the pending item, closes the dialog and deletes it, with a toast either way.
 * Nothing happens when no item is pending.
 */
export async function runConfirmedDelete<Id>(confirmation: DeleteConfirmation<Id>, action: ConfirmedDelete<Id>): Promise<void> {
  const id = confirmation.pendingDeleteId.value
  confirmation.closeDeleteDialog()
  if (id === undefined) return
  try {
    await action.remove(id)
    toast.success(action.successText)
  } catch (error) {
    toast.error(describeError(error, action.failureText))
  }
}
