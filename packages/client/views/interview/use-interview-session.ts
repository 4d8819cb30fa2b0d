import { computed, onScopeDispose, ref, watch, type ComputedRef, type Ref } from 'vue'
import { useI18n } from 'vue-i18n'
import { useRoute, useRouter } from 'vue-router'
import { describeError } from '~/core/api/describe-error'
import { VIEW_PATHS, VIEW_QUERY } from '~/core/config/view-paths'
import { firstQueryText } from '~/core/state/query-readers'
import { toast } from '~/core/state/toasts'
import { createFeedbackChannel, type FeedbackChannel } from './interview-feedback-channel'
import type { InterviewSession } from './interview-session-record'
import { completeSession, getSession, submitResponse, useInterviewStore } from './interview-store'
import { isFinished, useSessionClock, type SessionClock } from './session-clock'
import {
  completionState,
  currentQuestion,
  isLastQuestion,
  MIN_RESPONSE_LENGTH,
  sessionIdFromQuery,
  type CompletionState,
} from './session-progress'

const S = 'interviewSession'

export interface InterviewSessionController {
  /** The session id of the address (query session, else id). */
  sessionId: ComputedRef<string>
  /** The current session of the store when it is the one addressed. */
  session: ComputedRef<InterviewSession | undefined>
  response: Ref<string>
  submitting: Ref<boolean>
  completing: Ref<boolean>
  loadError: Ref<string>
  state: ComputedRef<CompletionState>
  busy: ComputedRef<boolean>
  canSubmit: ComputedRef<boolean>
  canComplete: ComputedRef<boolean>
  clock: SessionClock
  channel: FeedbackChannel
  /** Set while voice input listens, so answers wait for it. */
  listening: Ref<boolean>
  load: () => Promise<void>
  submit: (text?: string) => Promise<void>
  complete: () => Promise<void>
  openHistory: () => void
}

/** Loading, answering and completing one practice session, with its clock and feedback channel. */
export function useInterviewSession(channel: FeedbackChannel = createFeedbackChannel()): InterviewSessionController {
  const { t } = useI18n()
  const route = useRoute()
  const router = useRouter()
  const store = useInterviewStore()

  const sessionId = computed(() =>
    sessionIdFromQuery(firstQueryText(route.query[VIEW_QUERY.sessionId]), firstQueryText(route.query[VIEW_QUERY.id])),
  )
  const session = computed(() => (store.current.value?.id === sessionId.value && sessionId.value ? store.current.value : undefined))
  const response = ref('')
  const submitting = ref(false)
  const completing = ref(false)
  const loadError = ref('')
  const listening = ref(false)
  let loadToken = 0
  const clock = useSessionClock(() => session.value)

  const busy = computed(() => store.loading.value || submitting.value || completing.value || listening.value)
  const state = computed(() =>
    completionState({
      sessionId: sessionId.value,
      loadError: loadError.value,
      session: session.value,
      loading: store.loading.value,
      submitting: submitting.value,
      completing: completing.value,
    }),
  )
  const canSubmit = computed(
    () =>
      currentQuestion(session.value) !== undefined &&
      response.value.trim().length >= MIN_RESPONSE_LENGTH &&
      !busy.value &&
      !isFinished(session.value),
  )
  const canComplete = computed(() => session.value !== undefined && session.value.status !== 'completed' && !busy.value)

  async function load(): Promise<void> {
    const id = sessionId.value
    const notFound = t(`${S}.notFound`)
    if (!id) {
      clock.stop()
      loadError.value = notFound
      return
    }
    const token = ++loadToken
    loadError.value = ''
    response.value = ''
    try {
      const loaded = await getSession(id)
      if (token !== loadToken) return
      if (loaded.id !== id) {
        loadError.value = notFound
        clock.stop()
      } else if (isFinished(loaded)) {
        clock.stop()
        clock.freeze()
      } else {
        clock.start()
      }
    } catch (error) {
      if (token !== loadToken) return
      loadError.value = describeError(error, notFound)
      clock.stop()
    }
  }

  function openHistory(): void {
    if (!sessionId.value) return
    void router.push({ path: VIEW_PATHS.interviewHistory, query: { [VIEW_QUERY.sessionId]: sessionId.value } })
  }

  async function complete(): Promise<void> {
    const id = sessionId.value
    if (!canComplete.value || !id) return
    clock.stop()
    completing.value = true
    try {
      await completeSession(id)
      completing.value = false
      toast.success(t(`${S}.toasts.completed`))
      openHistory()
    } catch (error) {
      completing.value = false
      toast.error(describeError(error, t(`${S}.errors.completeFailed`)))
      clock.start()
    }
  }

  async function submit(text?: string): Promise<void> {
    const id = sessionId.value
    if (!canSubmit.value || !id || !session.value) return
    const answer = text?.trim() || response.value.trim()
    if (answer.length < MIN_RESPONSE_LENGTH) {
      toast.error(t(`${S}.errors.minResponseLength`, { count: MIN_RESPONSE_LENGTH }))
      return
    }
    const questionIndex = session.value.currentQuestionIndex
    const answeringLast = isLastQuestion(session.value)
    submitting.value = true
    let completedByServer = false
    const feedback = await channel.submit(id, answer)
    if (feedback) {
      await getSession(id).catch(() => undefined)
    } else {
      try {
        completedByServer = (await submitResponse(id, { questionIndex, response: answer })).status === 'completed'
      } catch (error) {
        toast.error(describeError(error, t(`${S}.errors.submitFailed`)))
        submitting.value = false
        return
      }
    }
    submitting.value = false
    listening.value = false
    response.value = ''
    toast.success(t(`${S}.toasts.responseRecorded`))
    if (completedByServer) {
      toast.success(t(`${S}.toasts.completed`))
      openHistory()
    } else if (answeringLast && session.value?.currentQuestionIndex === questionIndex) {
      // The last question was answered and the session still points at it: nothing is left.
      await complete()
    }
  }

  watch(sessionId, (id) => {
    void load()
    if (id) channel.connect()
  }, { immediate: true })
  watch(
    () => session.value?.status,
    (status, previous) => {
      if (status === previous) return
      if (status === 'active' || status === 'preparing' || status === 'paused') clock.start()
      else clock.stop()
    },
  )
  onScopeDispose(() => {
    clock.stop()
    channel.disconnect()
  })

  return {
    sessionId,
    session,
    response,
    submitting,
    completing,
    loadError,
    state,
    busy,
    canSubmit,
    canComplete,
    clock,
    channel,
    listening,
    load,
    submit,
    complete,
    openHistory,
  }
}
