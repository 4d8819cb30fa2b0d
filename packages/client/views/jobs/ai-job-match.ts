import { useApiClient } from '~/core/api/client-instance'
import { requireAnswer, throwIfError } from '~/core/api/outcomes'
import { translate } from '~/core/i18n/translate'
import { asText, isRecord } from '~/core/records/normalizers'

/** The id of the first resume in the library, or nothing when there is none. */
export async function firstResumeId(): Promise<string | undefined> {
  const message = translate('apiErrors.resumes.fetchListFailed')
  const answer = await useApiClient().resumes.get()
  throwIfError(answer.error, message)
  const data = requireAnswer(answer.data, message)
  const list = isRecord(data) && Array.isArray(data.resumes) ? data.resumes : data
  const first = Array.isArray(list) ? list.find(isRecord) : undefined
  return first ? asText(first.id) : undefined
}

/** Scores the catalogue against one resume with the configured AI provider. */
export async function matchJobsToResume(resumeId: string): Promise<void> {
  const answer = await useApiClient().ai['match-jobs'].post({ resumeId })
  throwIfError(answer.error, translate('apiErrors.ai.matchJobsFailed'))
}
