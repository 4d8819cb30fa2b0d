import { isEmailAddress } from '~/core/records/normalizers'
import type { EmailRequest } from '../automation-service'

export const TONES = ['professional', 'friendly', 'concise'] as const

export interface EmailForm {
  subject: string
  message: string
  sender: string
  tone: (typeof TONES)[number]
  recipientEmail: string
  deliverAfterGeneration: boolean
  runAt: string
}

export function emptyEmailForm(): EmailForm {
  return { subject: '', message: '', sender: '', tone: 'professional', recipientEmail: '', deliverAfterGeneration: false, runAt: '' }
}

/** The recipient typed, else the sender when it is an address, else none. */
export function resolvedRecipient(form: EmailForm): string | undefined {
  const recipient = form.recipientEmail.trim()
  if (recipient) return recipient
  const sender = form.sender.trim()
  return isEmailAddress(sender) ? sender : undefined
}

export function canSubmitEmail(form: EmailForm): boolean {
  return form.subject.trim() !== '' && form.message.trim() !== ''
}

/** Nothing when delivery may go ahead (or is not asked for), else the catalog key of why not. */
export function deliveryProblem(form: EmailForm, deliveryConfigured: boolean): string | undefined {
  if (!form.deliverAfterGeneration) return undefined
  if (!deliveryConfigured) return 'automation.email.deliveryNotConfigured'
  const recipient = resolvedRecipient(form)
  if (!recipient || !isEmailAddress(recipient)) return 'automation.email.invalidRecipient'
  return undefined
}

export function emailRequest(form: EmailForm): EmailRequest {
  const request: EmailRequest = {
    subject: form.subject.trim(),
    message: form.message.trim(),
    tone: form.tone,
    deliverAfterGeneration: form.deliverAfterGeneration,
  }
  const sender = form.sender.trim()
  if (sender) request.sender = sender
  const recipient = resolvedRecipient(form)
  if (recipient) request.recipientEmail = recipient
  return request
}

export interface EmailResult {
  runId: string
  reply: string
  provider: string
  model: string
  delivered: boolean
  recipientEmail?: string
  deliveredAt?: string
  messageId?: string
}

export function emailResult(answer: unknown): EmailResult {
  const record = (answer && typeof answer === 'object' ? answer : {}) as Record<string, unknown>
  const textOf = (key: string) => (typeof record[key] === 'string' ? (record[key] as string) : undefined)
  return {
    runId: textOf('runId') ?? '',
    reply: textOf('reply') ?? '',
    provider: textOf('provider') ?? '',
    model: textOf('model') ?? '',
    delivered: record.delivered === true,
    recipientEmail: textOf('recipientEmail'),
    deliveredAt: textOf('deliveredAt'),
    messageId: textOf('messageId'),
  }
}
