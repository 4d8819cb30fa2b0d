export const WINDOW_EVENTS = {
  openOmniSearch: 'kor:open-omni-search',
  focusChat: 'kor:focus-chat',
  diagnostic: 'korvane:diagnostic',
} as const

export type DiagnosticLevel = 'debug' | 'info' | 'warn' | 'error'

export interface DiagnosticDetail {
  scope: string
  level: DiagnosticLevel
  values: Record<string, unknown>
  timestamp: number
}

export function sendWindowEvent(name: string, detail?: unknown): void {
  window.dispatchEvent(new CustomEvent(name, { detail }))
}

/** Diagnostics are for outside observers (tests, the host); nothing in the client listens. */
export function emitDiagnostic(scope: string, level: DiagnosticLevel, values: Record<string, unknown> = {}): void {
  const detail: DiagnosticDetail = { scope, level, values, timestamp: Date.now() }
  sendWindowEvent(WINDOW_EVENTS.diagnostic, detail)
}
