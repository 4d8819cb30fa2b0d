import type { ApiResult } from '~/core/api/api-result'
import { describeError } from '~/core/api/describe-error'
import { requireAnswer, requireDataEnvelope } from '~/core/api/outcomes'
import { translate } from '~/core/i18n/translate'

// The career stores keep the server's own sentence when an answer fails: it names the field
// that was refused or the AI provider to set up, which a generic catalog text cannot.
function failIfError(answer: ApiResult<unknown>, message: string): void {
  if (answer.error) throw new Error(describeError(answer.error, message))
}

/** A record or list without an error (a `data` member standing for it); fails with the catalog text of `failureKey`. */
export function checkedAnswer(answer: ApiResult<unknown>, failureKey: string): unknown {
  const message = translate(failureKey)
  failIfError(answer, message)
  return requireAnswer(answer.data, message)
}

/** The `data` of a `{ data }` answer; fails with the catalog text of `failureKey`. */
export function checkedData(answer: ApiResult<unknown>, failureKey: string): unknown {
  const message = translate(failureKey)
  failIfError(answer, message)
  return requireDataEnvelope(answer.data, message)
}
