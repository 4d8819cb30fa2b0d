import { asNumber, asText, isEmailAddress, isRecord } from '~/core/records/normalizers'

export const SMTP_SECURITY = ['tls', 'starttls', 'plain'] as const
export const SMTP_AUTH_METHODS = ['plain', 'login'] as const

export interface EmailTransportSettings {
  host: string
  port: number
  security: (typeof SMTP_SECURITY)[number]
  username: string
  fromEmail: string
  fromName: string
  authMethod: (typeof SMTP_AUTH_METHODS)[number]
  connectionTimeoutSeconds: number
}

export const DEFAULT_EMAIL_TRANSPORT: EmailTransportSettings = {
  host: '',
  port: 587,
  security: 'starttls',
  username: '',
  fromEmail: '',
  fromName: '',
  authMethod: 'plain',
  connectionTimeoutSeconds: 15,
}

export const PORT_RANGE = [1, 65535] as const
export const TIMEOUT_RANGE = [1, 120] as const

/** A stored transport over the defaults; ranges are left to the readiness rule. */
export function normalizeEmailTransport(value: unknown): EmailTransportSettings {
  const given = isRecord(value) ? value : {}
  const text = (key: 'host' | 'username' | 'fromEmail' | 'fromName') => asText(given[key]) ?? DEFAULT_EMAIL_TRANSPORT[key]
  return {
    host: text('host'),
    port: asNumber(given.port) ?? DEFAULT_EMAIL_TRANSPORT.port,
    security: given.security === 'tls' || given.security === 'plain' ? given.security : 'starttls',
    username: text('username'),
    fromEmail: text('fromEmail'),
    fromName: text('fromName'),
    authMethod: given.authMethod === 'login' ? 'login' : 'plain',
    connectionTimeoutSeconds: asNumber(given.connectionTimeoutSeconds) ?? DEFAULT_EMAIL_TRANSPORT.connectionTimeoutSeconds,
  }
}

function within(value: number, [min, max]: readonly [number, number]): boolean {
  const whole = Math.trunc(value)
  return Number.isFinite(whole) && whole >= min && whole <= max
}

/**
 * Whether automation can send mail through the transport: a host, a valid sender, port and
 * time-out in range, and a stored password exactly when a username is set.
 */
export function isEmailTransportReady(settings: EmailTransportSettings | undefined, hasPassword: boolean): boolean {
  if (!settings) return false
  if (!settings.host.trim() || !isEmailAddress(settings.fromEmail.trim())) return false
  if (!within(Number(settings.port), PORT_RANGE) || !within(Number(settings.connectionTimeoutSeconds), TIMEOUT_RANGE)) return false
  return settings.username.trim() ? hasPassword : !hasPassword
}
