import { useApiClient } from '~/core/api/client-instance'
import { describeError } from '~/core/api/describe-error'
import { asBoolean, asText, isRecord } from '~/core/records/normalizers'

/** Whether the workspace has an API key; an unreadable answer counts as none. */
export async function readKeyConfigured(): Promise<boolean> {
  const answer = await useApiClient().auth.configured.get()
  if (answer.error || !isRecord(answer.data)) return false
  return asBoolean(answer.data.configured) ?? false
}

/** Mints a new workspace key; the old one stops working at once. Gives the new key. */
export async function rotateKey(fallback: string): Promise<string> {
  const answer = await useApiClient().auth.rotate.post()
  if (answer.error) throw new Error(describeError(answer.error, fallback))
  const key = isRecord(answer.data) ? asText(answer.data.apiKey) : undefined
  if (!key) throw new Error(fallback)
  return key
}

export async function revokeKey(fallback: string): Promise<void> {
  const answer = await useApiClient().auth.revoke.post()
  if (answer.error) throw new Error(describeError(answer.error, fallback))
}
