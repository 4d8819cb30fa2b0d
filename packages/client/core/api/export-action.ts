import type { ToastService } from '~/core/state/toasts'
import { describeError } from './describe-error'
import { toResult } from './outcomes'

export interface ExportAction {
  exportFn: () => Promise<unknown>
  failMessage: string
  successMessage: string
  toast: Pick<ToastService, 'success' | 'error'>
}

/** Runs an export and reports it with a toast; true when it worked. */
export async function runExportAction(action: ExportAction): Promise<boolean> {
  const outcome = await toResult(action.exportFn(), action.failMessage)
  if (outcome.ok) {
    action.toast.success(action.successMessage)
    return true
  }
  action.toast.error(describeError(outcome.error, action.failMessage))
  return false
}
