import { RESUME_BUILD_PROGRESS } from '~/core/state/constants'

export type BuildStep = 'target' | 'generating' | 'questions' | 'synthesizing'

/** The builder's progress bar, 0 to 100. */
export function buildProgress(step: BuildStep, questionIds: readonly string[], answers: Readonly<Record<string, string>>): number {
  if (step === 'target') return 0
  if (step === 'generating' || step === 'synthesizing') return RESUME_BUILD_PROGRESS.generating
  if (questionIds.length === 0) return RESUME_BUILD_PROGRESS.answeringBase
  const answered = questionIds.filter((id) => (answers[id] ?? '').trim().length > 0).length
  return RESUME_BUILD_PROGRESS.answeringBase + (answered / questionIds.length) * RESUME_BUILD_PROGRESS.answeringSpan
}
