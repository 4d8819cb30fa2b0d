export type ScoreBand = 'pass' | 'warning' | 'developing' | 'unknown'

const PASS_FROM = 80
const WARNING_FROM = 60

export function scoreBand(score: unknown): ScoreBand {
  if (typeof score !== 'number' || !Number.isFinite(score)) return 'unknown'
  if (score >= PASS_FROM) return 'pass'
  if (score >= WARNING_FROM) return 'warning'
  return 'developing'
}

type Tone = 'success' | 'warning' | 'error'
const TONES: Record<ScoreBand, Tone> = { pass: 'success', warning: 'warning', developing: 'error', unknown: 'warning' }

// Spelled out whole so the stylesheet generator finds every class.
const CLASSES: Record<Tone, Record<'text' | 'badge' | 'progress' | 'border' | 'background' | 'timeline' | 'alert', string>> = {
  success: {
    text: 'text-band-success',
    badge: 'badge-success',
    progress: 'progress-success',
    border: 'border-success',
    background: 'bg-success/10',
    timeline: 'bg-success',
    alert: 'alert-success',
  },
  warning: {
    text: 'text-band-warning',
    badge: 'badge-warning',
    progress: 'progress-warning',
    border: 'border-warning',
    background: 'bg-warning/10',
    timeline: 'bg-warning',
    alert: 'alert-warning',
  },
  error: {
    text: 'text-band-error',
    badge: 'badge-error',
    progress: 'progress-error',
    border: 'border-error',
    background: 'bg-error/10',
    timeline: 'bg-error',
    alert: 'alert-error',
  },
}

export type BandClassKind = keyof (typeof CLASSES)['success']

/** The colour class of a score's band for one kind of element. */
export function scoreBandClass(score: unknown, kind: BandClassKind): string {
  return CLASSES[TONES[scoreBand(score)]][kind]
}
