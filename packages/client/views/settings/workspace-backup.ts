import { offerDownload } from '~/core/api/download-link'
import { isRecord, readJson, type UnknownRecord } from '~/core/records/normalizers'

export interface BackupDocument extends UnknownRecord {
  version: string
  exportedAt: string
}

export function isBackupDocument(value: unknown): value is BackupDocument {
  return isRecord(value) && typeof value.version === 'string' && typeof value.exportedAt === 'string'
}

/** The document in a chosen file's text, or nothing when it is no backup. */
export function readBackupText(text: string): BackupDocument | undefined {
  const value = readJson(text)
  return isBackupDocument(value) ? value : undefined
}

/** Named after the export's calendar day; an export without its time is named after today. */
export function backupFileName(document: UnknownRecord, today: Date = new Date()): string {
  const stamp = typeof document.exportedAt === 'string' && document.exportedAt.length >= 10 ? document.exportedAt : today.toISOString()
  return `kor-workspace-backup-${stamp.slice(0, 10)}.json`
}

/** Offers the document as the file the user keeps. */
export function downloadBackup(document: UnknownRecord): void {
  offerDownload(new Blob([JSON.stringify(document, null, 2)], { type: 'application/json' }), backupFileName(document))
}
