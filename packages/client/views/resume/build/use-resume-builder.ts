import { computed, ref } from 'vue'
import { useRouter } from 'vue-router'
import { describeError } from '~/core/api/describe-error'
import { VIEW_PATHS, VIEW_QUERY } from '~/core/config/view-paths'
import { translate } from '~/core/i18n/translate'
import { toast } from '~/core/state/toasts'
import { buildProgress, type BuildStep } from '../build-progress'
import { generateQuestions, synthesizeResume, type CvQuestion } from '../resume-store'

const P = 'resumeBuildPage'

export const EXPERIENCE_LEVELS = ['Entry', 'Mid', 'Senior', 'Lead'] as const

/** A studio picked in the select wins over a typed name. */
export function studioForQuestions(selectedName: string | undefined, typedName: string): string {
  return selectedName?.trim() ? selectedName : typedName
}

/**
 * The guided builder: a target, AI questions answered one at a time, then a resume the AI
 * writes from the answers. Failures keep what the user typed.
 */
export function useResumeBuilder(studioNameById: (id: string) => string | undefined) {
  const router = useRouter()
  const step = ref<BuildStep>('target')
  const targetRole = ref('')
  const studioName = ref('')
  const studioId = ref('')
  const experienceLevel = ref('')
  const questions = ref<CvQuestion[]>([])
  const answers = ref<Record<string, string>>({})
  const currentQuestionIndex = ref(0)
  const errorMessage = ref('')

  const canProceedTarget = computed(() => targetRole.value.trim().length > 0)
  const progress = computed(() =>
    buildProgress(
      step.value,
      questions.value.map((question) => question.id),
      answers.value,
    ),
  )

  function fail(fallbackKey: string, error: unknown, back: BuildStep): void {
    const message = describeError(error, translate(fallbackKey))
    errorMessage.value = message
    step.value = back
    toast.error(message)
  }

  async function generate(): Promise<void> {
    errorMessage.value = ''
    if (!canProceedTarget.value) return
    step.value = 'generating'
    try {
      const list = await generateQuestions({
        targetRole: targetRole.value,
        studioName: studioForQuestions(studioId.value ? studioNameById(studioId.value) : undefined, studioName.value),
        experienceLevel: experienceLevel.value,
      })
      if (list.length === 0) {
        errorMessage.value = translate(`${P}.errors.noQuestions`)
        step.value = 'target'
        return
      }
      questions.value = list
      currentQuestionIndex.value = 0
      answers.value = Object.fromEntries(list.map((question) => [question.id, '']))
      step.value = 'questions'
    } catch (error) {
      fail(`${P}.errors.generateQuestions`, error, 'target')
    }
  }

  async function synthesize(): Promise<void> {
    errorMessage.value = ''
    step.value = 'synthesizing'
    try {
      const id = await synthesizeResume(questions.value.map((question) => ({ ...question, answer: answers.value[question.id] ?? '' })))
      if (!id) {
        fail(`${P}.errors.createResume`, undefined, 'questions')
        return
      }
      toast.success(translate(`${P}.toasts.created`))
      await router.push({ path: VIEW_PATHS.resume, query: { [VIEW_QUERY.id]: id } })
    } catch (error) {
      fail(`${P}.errors.createResume`, error, 'questions')
    }
  }

  function previous(): void {
    if (currentQuestionIndex.value > 0) currentQuestionIndex.value -= 1
  }

  async function next(): Promise<void> {
    if (currentQuestionIndex.value < questions.value.length - 1) currentQuestionIndex.value += 1
    else await synthesize()
  }

  function changeTarget(): void {
    step.value = 'target'
    questions.value = []
    errorMessage.value = ''
  }

  return {
    step,
    targetRole,
    studioName,
    studioId,
    experienceLevel,
    questions,
    answers,
    currentQuestionIndex,
    errorMessage,
    canProceedTarget,
    progress,
    generate,
    previous,
    next,
    changeTarget,
  }
}
