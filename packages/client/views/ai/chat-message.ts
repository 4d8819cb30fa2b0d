import { asDateText, asNumber, asText, newId } from '~/core/records/normalizers'

/** The longest message the server takes, in characters. */
export const MAX_CHAT_MESSAGE_CHARS = 8000

/** One entry of the conversation. Optional fields are left out when empty. */
export interface ChatMessage {
  id: string
  role: 'user' | 'assistant'
  content: string
  timestamp: string
  sessionId?: string
  provider?: string
  model?: string
  confidence?: number
}

export interface MessageFields {
  id?: string
  timestamp?: string
  sessionId?: string
  provider?: string
  model?: string
  confidence?: unknown
}

/** A message made now: a fresh id and the client's clock unless the fields give them. */
export function createMessage(role: ChatMessage['role'], content: string, fields: MessageFields = {}): ChatMessage {
  const message: ChatMessage = {
    id: asText(fields.id) ?? newId(),
    role,
    content,
    timestamp: asText(fields.timestamp) ?? new Date().toISOString(),
  }
  const sessionId = asText(fields.sessionId)
  const provider = asText(fields.provider)
  const model = asText(fields.model)
  const confidence = asNumber(fields.confidence)
  if (sessionId) message.sessionId = sessionId
  if (provider) message.provider = provider
  if (model) message.model = model
  if (confidence !== undefined) message.confidence = confidence
  return message
}

/** The fields of an HTTP chat reply the client keeps: only texts. */
export interface HttpChatReply {
  message?: string
  id?: string
  sessionId?: string
  timestamp?: string
  provider?: string
  model?: string
}

export function readHttpChatReply(answer: unknown): HttpChatReply {
  const reply: HttpChatReply = {}
  if (typeof answer !== 'object' || answer === null) return reply
  const record = answer as Record<string, unknown>
  for (const key of ['message', 'id', 'sessionId', 'provider', 'model'] as const) {
    if (typeof record[key] === 'string') reply[key] = record[key]
  }
  // The API client revives date stamps, so the time may come as a date.
  const timestamp = asDateText(record.timestamp)
  if (timestamp) reply.timestamp = timestamp
  return reply
}
