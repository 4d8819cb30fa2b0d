import { readonly, type App, type DeepReadonly, type Ref } from 'vue'
import { redactSecrets } from '~/core/api/redact-secrets'
import { STATE_KEYS } from './state-keys'
import { useSharedState } from './shared-state'

export type ToastType = 'success' | 'error' | 'info' | 'warning'

export interface Toast {
  id: string
  type: ToastType
  title: string
  message: string
  durationMs: number
}

export interface ToastOptions {
  title?: string
  durationMs?: number
}

const DEFAULT_TITLES: Record<ToastType, string> = { success: 'Success', error: 'Error', info: 'Info', warning: 'Warning' }
const ERROR_DURATION_MS = 8000
const DEFAULT_DURATION_MS = 5000

let nextId = 1
const timers = new Map<string, ReturnType<typeof setTimeout>>()

function queue(): Ref<Toast[]> {
  return useSharedState<Toast[]>(STATE_KEYS.UI_TOASTS, () => [])
}

function durationFor(type: ToastType, requested: number | undefined): number {
  if (typeof requested === 'number' && Number.isFinite(requested) && requested >= 0) return requested
  return type === 'error' ? ERROR_DURATION_MS : DEFAULT_DURATION_MS
}

export function removeToast(id: string): void {
  const timer = timers.get(id)
  if (timer !== undefined) clearTimeout(timer)
  timers.delete(id)
  const toasts = queue()
  toasts.value = toasts.value.filter((toast) => toast.id !== id)
}

export function clearToasts(): void {
  for (const timer of timers.values()) clearTimeout(timer)
  timers.clear()
  queue().value = []
}

/**
 * Adds a toast; an empty message adds nothing and gives "". Messages often carry a
 * server's or provider's own words, so every one is redacted here, whoever sent it.
 */
export function pushToast(message: string, type: ToastType, options: ToastOptions = {}): string {
  const text = redactSecrets(message.trim())
  if (!text) return ''
  const toast: Toast = {
    id: `toast-${nextId++}`,
    type,
    title: options.title ?? DEFAULT_TITLES[type],
    message: text,
    durationMs: durationFor(type, options.durationMs),
  }
  const toasts = queue()
  toasts.value = [...toasts.value, toast]
  if (toast.durationMs > 0) timers.set(toast.id, setTimeout(() => removeToast(toast.id), toast.durationMs))
  return toast.id
}

export interface ToastService {
  success: (message: string, options?: ToastOptions) => string
  error: (message: string, options?: ToastOptions) => string
  info: (message: string, options?: ToastOptions) => string
  warning: (message: string, options?: ToastOptions) => string
}

export const toast: ToastService = {
  success: (message, options) => pushToast(message, 'success', options),
  error: (message, options) => pushToast(message, 'error', options),
  info: (message, options) => pushToast(message, 'info', options),
  warning: (message, options) => pushToast(message, 'warning', options),
}

export interface ToastQueue {
  toasts: DeepReadonly<Ref<Toast[]>>
  pushToast: typeof pushToast
  removeToast: typeof removeToast
  clearToasts: typeof clearToasts
}

export function useToastQueue(): ToastQueue {
  return { toasts: readonly(queue()), pushToast, removeToast, clearToasts }
}

export function installToasts(app: App): void {
  app.config.globalProperties.$toast = toast
}

declare module 'vue' {
  interface ComponentCustomProperties {
    $toast: ToastService
  }
}
