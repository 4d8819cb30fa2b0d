import { formatDateTime } from '~/core/i18n/formatters'
import type { InterviewSession } from './interview-session-record'

/** The session's creation date in the medium style of the locale, or `fallback`. */
export function sessionDate(session: InterviewSession, locale: string, fallback: string): string {
  return (session.createdAt && formatDateTime(session.createdAt, locale, 'en-US', { dateStyle: 'medium' })) || fallback
}

/** The studio the session was about, by name where known. */
export function sessionContext(session: InterviewSession): string {
  return session.studioName ?? session.studioId
}

/** The role the session practised. */
export function sessionRole(session: InterviewSession): string {
  return session.role ?? session.config.roleType
}
