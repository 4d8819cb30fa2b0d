import { isEmailAddress, isRecord, type UnknownRecord } from '~/core/records/normalizers'

const MAX_PORT = 65535
const MAX_TIMEOUT_SECONDS = 120

function text(record: UnknownRecord, key: string): string {
  const value = record[key]
  return typeof value === 'string' ? value.trim() : ''
}

function whole(record: UnknownRecord, key: string, fallback: number): number {
  const value = record[key]
  const number = typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : fallback
  return Math.trunc(number)
}

/**
 * Whether outbound e-mail can be delivered with these transport settings: a host, a valid
 * sender, port 1–65535, time-out 1–120 seconds, and a stored password exactly when a user
 * name is set. No settings → not ready.
 */
export function isEmailDeliveryReady(settings: unknown, passwordStored: boolean): boolean {
  if (!isRecord(settings)) return false
  if (!text(settings, 'host')) return false
  if (!isEmailAddress(text(settings, 'fromEmail'))) return false
  const port = whole(settings, 'port', 587)
  const timeout = whole(settings, 'connectionTimeoutSeconds', 15)
  if (!Number.isFinite(port) || port < 1 || port > MAX_PORT) return false
  if (!Number.isFinite(timeout) || timeout < 1 || timeout > MAX_TIMEOUT_SECONDS) return false
  return text(settings, 'username') === '' ? !passwordStored : passwordStored
}
