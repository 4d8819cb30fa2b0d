import { z } from 'zod'
import { isRecord, type UnknownRecord } from '~/core/records/normalizers'

export const RUN_TYPES = ['scrape', 'job_apply', 'email'] as const
export const RUN_STATUSES = ['pending', 'running', 'success', 'error', 'cancelled'] as const
export const RUNNER_ERROR_CODES = [
  'AUTOMATION_RUNTIME_ERROR',
  'AUTOMATION_TIMEOUT',
  'AUTOMATION_CANCELLED',
  'SCRIPT_PROTOCOL_ERROR',
  'SCRIPT_OUTPUT_INVALID',
  'OUTPUT_PERSISTENCE_ERROR',
  'OUTPUT_VALIDATION_ERROR',
  'NETWORK_ERROR',
  'UNKNOWN_ERROR',
] as const

export type RunType = (typeof RUN_TYPES)[number]
export type RunStatus = (typeof RUN_STATUSES)[number]

/** A live run may still change: it waits or it runs. */
export function isLiveStatus(status: unknown): boolean {
  return status === 'pending' || status === 'running'
}

const trimmedLength = (min: number, max: number) =>
  z.string().refine((text) => {
    const length = text.trim().length
    return length >= min && length <= max
  })
const timestamp = z.string().refine((text) => text.trim().length > 0 && !Number.isNaN(Date.parse(text)))
const count = z.number().int().min(0)

export const runnerErrorSchema = z.object({
  code: z.enum(RUNNER_ERROR_CODES),
  message: z.string().min(1).max(2000),
  details: z.record(z.string(), z.unknown()).optional(),
  source: z.string().min(1).max(200),
})

export const runResultSchema = z.object({
  success: z.boolean(),
  error: z.string().min(1).max(2000).nullable().optional(),
  screenshots: z.array(z.string()).default([]),
  artifacts: z
    .array(
      z.object({
        id: z.string().min(1).max(120),
        kind: z.enum(['screenshot', 'trace', 'document', 'log']),
        path: z.string().min(1).max(2000),
        label: z.string().max(200).optional(),
        mimeType: z.string().max(120).optional(),
      }),
    )
    .default([]),
  steps: z
    .array(
      z.object({
        action: z.string().min(1).max(200),
        status: z.enum(['ok', 'error', 'skipped']),
        message: z.string().max(2000).optional(),
      }),
    )
    .default([]),
})

const eventBase = {
  protocolVersion: z.literal('1.0'),
  runId: trimmedLength(8, 128),
  sequence: count,
  timestamp,
}

export const runEventSchema = z.discriminatedUnion('eventType', [
  z.object({
    ...eventBase,
    eventType: z.literal('progress'),
    action: z.string().min(1).max(200),
    status: z.enum(RUN_STATUSES),
    message: z.string().max(2000).optional(),
    step: count.optional(),
    totalSteps: z.number().int().min(1).optional(),
  }),
  z.object({ ...eventBase, eventType: z.literal('result'), result: runResultSchema.passthrough() }),
  z.object({ ...eventBase, eventType: z.literal('error'), error: runnerErrorSchema }),
])

export type RunEvent = z.infer<typeof runEventSchema>
export type RunnerError = z.infer<typeof runnerErrorSchema>
export type RunResult = z.infer<typeof runResultSchema>

/** A run as the server sends it; views read the members they need. */
export interface AutomationRun extends UnknownRecord {
  id: string
  type?: unknown
  status?: unknown
  progress?: unknown
  currentStep?: unknown
  totalSteps?: unknown
  input?: unknown
  output?: unknown
  screenshots?: unknown
  error?: unknown
  updatedAt?: unknown
  createdAt?: unknown
  completedAt?: unknown
}

/** A run record: any object with an id that is text. */
export function asRun(value: unknown): AutomationRun | undefined {
  return isRecord(value) && typeof value.id === 'string' ? (value as AutomationRun) : undefined
}

/** A frame of the event stream, when it is a run event in full; anything else is nothing. */
export function parseRunEvent(frame: unknown): RunEvent | undefined {
  if (typeof frame !== 'string') return undefined
  let value: unknown
  try {
    value = JSON.parse(frame)
  } catch {
    return undefined
  }
  const parsed = runEventSchema.safeParse(value)
  return parsed.success ? parsed.data : undefined
}
