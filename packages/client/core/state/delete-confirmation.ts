import { ref, type Ref } from 'vue'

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
