import { useApiClient } from '~/core/api/client-instance'
import { asBoolean, asNumber, asTextList, isRecord } from '~/core/records/normalizers'

export interface ApplyPolicy {
  submitApplications: boolean
  dailyCap: number
  doNotApply: string[]
}

export const DEFAULT_POLICY: ApplyPolicy = { submitApplications: false, dailyCap: 10, doNotApply: [] }

export function normalizePolicy(value: unknown): ApplyPolicy {
  if (!isRecord(value)) return { ...DEFAULT_POLICY }
  return {
    submitApplications: asBoolean(value.submitApplications) ?? false,
    dailyCap: asNumber(value.dailyCap) ?? DEFAULT_POLICY.dailyCap,
    doNotApply: asTextList(value.doNotApply),
  }
}

/** One company or web domain per line; blank lines dropped. */
export function companiesFromText(text: string): string[] {
  return text
    .split('\n')
    .map((line) => line.trim())
    .filter((line) => line !== '')
}

const POLICY: string = 'apply-policy'

export async function loadApplyPolicy(): Promise<ApplyPolicy> {
  const answer = await useApiClient().automation[POLICY].get()
  if (answer.error) throw answer.error
  return normalizePolicy(answer.data)
}

export async function saveApplyPolicy(policy: ApplyPolicy): Promise<ApplyPolicy> {
  const answer = await useApiClient().automation[POLICY].put(policy)
  if (answer.error) throw answer.error
  return normalizePolicy(answer.data)
}
