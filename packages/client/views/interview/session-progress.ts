import { FULL_SCALE } from '~/core/state/constants'
import type { InterviewQuestion, InterviewSession } from './interview-session-record'

export const MIN_RESPONSE_LENGTH = 10

export type CompletionState = 'idle' | 'loading' | 'error' | 'ready' | 'submitting' | 'completing' | 'completed'

/** The question at the session's index (a negative index reads as the first). */
export function currentQuestion(session: InterviewSession | undefined): InterviewQuestion | undefined {
  return session?.questions[Math.max(0, session.currentQuestionIndex)]
}

export function isLastQuestion(session: InterviewSession | undefined): boolean {
  return currentQuestion(session) !== undefined && session!.currentQuestionIndex >= session!.questions.length - 1
}

export function progressPercent(session: InterviewSession | undefined): number {
  const count = session?.questions.length ?? 0
  if (!session || count === 0) return 0
  return ((Math.min(session.currentQuestionIndex, count - 1) + 1) / count) * FULL_SCALE
}

export function displayedQuestionNumber(session: InterviewSession | undefined): number {
  const count = session?.questions.length ?? 0
  return count === 0 ? 0 : Math.min(session!.currentQuestionIndex + 1, count)
}

export interface CompletionInputs {
  sessionId: string
  loadError: string
  session: InterviewSession | undefined
  loading: boolean
  submitting: boolean
  completing: boolean
}

export function completionState(inputs: CompletionInputs): CompletionState {
  if (!inputs.sessionId) return 'idle'
  if (inputs.loadError) return 'error'
  if (!inputs.session) return inputs.loading ? 'loading' : 'error'
  if (inputs.session.status === 'completed') return 'completed'
  if (inputs.completing) return 'completing'
  if (inputs.submitting) return 'submitting'
  return 'ready'
}

export interface ConversationEntry {
  questionId: string
  question: string
  answer?: string
}

/** Each question with the last answer given to it; answers to unknown questions are not shown. */
export function conversation(session: InterviewSession | undefined): ConversationEntry[] {
  if (!session) return []
  const answers = new Map<string, string>()
  for (const response of session.responses) answers.set(response.questionId, response.transcript)
  return session.questions.map((question) => ({ questionId: question.id, question: question.question, answer: answers.get(question.id) }))
}

/** A session id from the route query: `session`, else `id`, trimmed. */
export function sessionIdFromQuery(session: string, id: string): string {
  return (session || id).trim()
}
