import { onBeforeUnmount, ref, type Ref } from 'vue'
import { useI18n } from 'vue-i18n'
import { describeError } from '~/core/api/describe-error'
import { runExportAction } from '~/core/api/export-action'
import { toast } from '~/core/state/toasts'
import { awardPipelineXp } from '~/views/gamification/gamification-store'
import { firstSaveProblem, formFromResume, updateBodyFromForm, type ResumeForm } from './resume-form'
import { analyzeResume, enhanceResume, exportResume, scoreResume, updateResume, type ExportFormat } from './resume-store'

const T = 'resumePage.toasts'
export const ENHANCE_STEP_MS = 900
export const ENHANCE_STEP_KEYS = ['analyzing', 'enhancing', 'finalizing'] as const

export interface ResumeActions {
  enhancing: Ref<boolean>
  scoring: Ref<boolean>
  /** The step of the enhancement animation, 0 while idle. */
  enhanceStep: Ref<number>
  save: () => Promise<void>
  enhance: () => Promise<void>
  score: () => Promise<void>
  exportAs: (format: ExportFormat) => Promise<void>
}

/** The editor's toolbar actions on the selected resume; each reports itself in a toast. */
export function useResumeActions(selectedId: Ref<string>, form: Ref<ResumeForm>): ResumeActions {
  const { t } = useI18n()
  const enhancing = ref(false)
  const scoring = ref(false)
  const enhanceStep = ref(0)
  let stepTimer: ReturnType<typeof setInterval> | undefined

  function stopSteps(): void {
    if (stepTimer) clearInterval(stepTimer)
    stepTimer = undefined
    enhanceStep.value = 0
  }
  onBeforeUnmount(stopSteps)

  async function save(): Promise<void> {
    const id = selectedId.value
    if (!id) return
    const problem = firstSaveProblem(form.value)
    if (problem) {
      toast.error(t(problem))
      return
    }
    try {
      await updateResume(id, updateBodyFromForm(form.value))
    } catch (error) {
      toast.error(describeError(error, t(`${T}.saveFailed`)))
      return
    }
    const award = await awardPipelineXp('resumeSave')
    toast.success(award.awarded ? t(`${T}.savedWithXp`, { xp: award.amount }) : t(`${T}.saved`))
  }

  async function enhance(): Promise<void> {
    const id = selectedId.value
    if (!id || enhancing.value) return
    enhancing.value = true
    enhanceStep.value = 0
    stepTimer = setInterval(() => {
      if (enhanceStep.value < ENHANCE_STEP_KEYS.length - 1) enhanceStep.value += 1
    }, ENHANCE_STEP_MS)
    try {
      const enhanced = await enhanceResume(id)
      form.value = formFromResume(enhanced)
      const award = await awardPipelineXp('resumeEnhance')
      toast.success(award.awarded ? t(`${T}.enhancedWithXp`, { xp: award.amount }) : t(`${T}.enhanced`))
    } catch (error) {
      toast.error(describeError(error, t(`${T}.enhanceFailed`)))
    } finally {
      stopSteps()
      enhancing.value = false
    }
  }

  async function score(): Promise<void> {
    const id = selectedId.value
    if (!id || scoring.value) return
    scoring.value = true
    try {
      await scoreResume(id, '')
    } catch (error) {
      toast.error(describeError(error, t(`${T}.scoreFailed`)))
      return
    } finally {
      scoring.value = false
    }
    await analyzeResume(id).catch(() => undefined)
    toast.success(t(`${T}.scored`))
  }

  async function exportAs(format: ExportFormat): Promise<void> {
    const id = selectedId.value
    if (!id) return
    await runExportAction({
      exportFn: () => exportResume(id, form.value.template, format),
      failMessage: t(`${T}.exportFailed`),
      successMessage: t(`${T}.exported`),
      toast,
    })
  }

  return { enhancing, scoring, enhanceStep, save, enhance, score, exportAs }
}
