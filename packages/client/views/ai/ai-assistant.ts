import { readonly, type DeepReadonly, type Ref } from 'vue'
import { useRoute } from 'vue-router'
import type { ApiClient } from '~/core/api/api-client'
import { useApiClient } from '~/core/api/client-instance'
import { throwIfError } from '~/core/api/outcomes'
import { authenticatedSocketUrl } from '~/core/api/socket-url'
import { translate } from '~/core/i18n/translate'
import type { BrandRecord } from '~/core/records/brand'
import { useBrand } from '~/core/records/use-brand'
import { asText, isRecord, newId } from '~/core/records/normalizers'
import { STATE_KEYS } from '~/core/state/state-keys'
import { useSharedState } from '~/core/state/shared-state'
import { pushToast } from '~/core/state/toasts'
import { withLoading } from '~/core/state/with-loading'
import { buildChatContext, type ChatContext, type RouteLike, type WorkspaceLists } from './chat-context'
import { createMessage, readHttpChatReply, type ChatMessage } from './chat-message'
import { createChatStream, type SendStreamingMessage } from './chat-stream'
import { jobApplyRequestIn } from './job-apply-marker'

const AUTOMATION_RUNS_PATH = '/automation/runs'

export interface AiAssistantOptions {
  /** The route the user is on, for the chat context. */
  route: () => RouteLike
  brand: () => BrandRecord
  /** The chat stream channel; by default a socket on /api/ws/chat with a fresh ticket per message. */
  stream?: SendStreamingMessage
}

/** What `sendMessage` gives back: the reply text and the conversation it belongs to. */
export interface AssistantReply {
  content: string
  sessionId: string
}

function messagesState(): Ref<ChatMessage[]> {
  return useSharedState<ChatMessage[]>(STATE_KEYS.AI_MESSAGES, () => [])
}
function sessionState(): Ref<string> {
  return useSharedState(STATE_KEYS.AI_SESSION_ID, newId)
}
function streamingState(): Ref<boolean> {
  return useSharedState(STATE_KEYS.AI_STREAMING, () => false)
}
function streamingContentState(): Ref<string> {
  return useSharedState(STATE_KEYS.AI_STREAMING_CONTENT, () => '')
}
function loadingState(): Ref<boolean> {
  return useSharedState(STATE_KEYS.AI_LOADING, () => false)
}

function underLoading<T>(operation: () => Promise<T>): Promise<T> {
  return withLoading(STATE_KEYS.AI_LOADING, operation)
}

function workspaceLists(): WorkspaceLists {
  const read = (key: string) => useSharedState<unknown>(key, () => undefined).value
  return {
    resumes: read(STATE_KEYS.RESUME_LIST),
    jobs: read(STATE_KEYS.JOBS_LIST),
    currentStudio: read(STATE_KEYS.STUDIO_CURRENT),
    interviewSessions: read(STATE_KEYS.INTERVIEW_SESSIONS),
    portfolio: read(STATE_KEYS.PORTFOLIO_DATA),
  }
}

function greeting(brand: BrandRecord): ChatMessage {
  return createMessage('assistant', translate('aiChatCommon.defaultGreeting', { brand: brand.name, assistant: brand.assistantName }))
}

function defaultStream(api: ApiClient): SendStreamingMessage {
  const pageUrl = window.location.href
  return createChatStream({
    socketUrl: async () => {
      const url = await authenticatedSocketUrl(api, 'chat', pageUrl)
      return url.ok ? url.url : undefined
    },
  })
}

/** Calls one AI route under the loading flag; an error answer raises the given text. */
async function aiCall(send: () => Promise<{ data: unknown; error: unknown }>, failureKey: string): Promise<unknown> {
  return underLoading(async () => {
    const answer = await send()
    throwIfError(answer.error, translate(`apiErrors.ai.${failureKey}`))
    return answer.data
  })
}

/**
 * The AI assistant service: the conversation (in shared state, so it outlives the
 * chat view until a reload) and the AI calls other views use.
 */
export function createAiAssistant(options: AiAssistantOptions) {
  const api = useApiClient()
  const stream = options.stream ?? defaultStream(api)
  const messages = messagesState()
  const sessionId = sessionState()
  const streaming = streamingState()
  const streamingContent = streamingContentState()
  if (messages.value.length === 0) messages.value = [greeting(options.brand())]

  const append = (message: ChatMessage) => {
    messages.value = [...messages.value, message]
  }

  const buildCurrentContext = (source?: string): ChatContext => buildChatContext(options.route(), workspaceLists(), source)

  async function streamReply(text: string): Promise<AssistantReply | undefined> {
    try {
      const result = await underLoading(() =>
        stream({
          content: text,
          sessionId: sessionId.value,
          onChunk: (chunk) => {
            streamingContent.value += chunk
          },
          onSessionId: (id) => {
            sessionId.value = id
          },
        }),
      )
      const content = result.fullText.trim()
      if (!content) return undefined
      sessionId.value = result.sessionId
      append(createMessage('assistant', content, { sessionId: result.sessionId }))
      return { content, sessionId: result.sessionId }
    } catch {
      // Streaming failures are silent: the HTTP call takes over.
      return undefined
    }
  }

  async function httpReply(text: string, source?: string): Promise<AssistantReply> {
    return underLoading(async () => {
      const answer = await api.ai.chat.post({ message: text, sessionId: sessionId.value, context: buildCurrentContext(source) })
      throwIfError(answer.error, translate('apiErrors.ai.sendMessageFailed'))
      const reply = readHttpChatReply(answer.data)
      // A blank reply is a failure; one without any message text gets the stand-in sentence.
      if (reply.message !== undefined && !reply.message.trim()) throw new Error(translate('aiChatCommon.requestErrorToast'))
      if (reply.sessionId) sessionId.value = reply.sessionId
      const content = reply.message?.trim() ?? translate('aiChatCommon.unableToProcessFallback')
      const replySession = reply.sessionId ?? sessionId.value
      append(createMessage('assistant', content, { ...reply, sessionId: replySession }))
      return { content, sessionId: replySession }
    })
  }

  /** Starts the job application a reply proposes; failures end in a toast, never an exception. */
  async function startProposedApplication(reply: string): Promise<void> {
    const request = jobApplyRequestIn(reply)
    if (!request) return
    const answer = await api.ai['automation-action'].post(request)
    const runId = isRecord(answer.data) ? asText(answer.data.runId) : undefined
    if (answer.error || !runId) {
      pushToast(translate('aiChatCommon.automationActionFailed'), 'error')
      return
    }
    const started = translate('aiChatCommon.automationActionStarted', { runId })
    pushToast(started, 'success')
    append(
      createMessage('assistant', `${started} ${translate('aiChatCommon.automationActionOpenRuns')}: ${AUTOMATION_RUNS_PATH}`, {
        sessionId: sessionId.value,
      }),
    )
  }

  async function sendMessage(text: string, source?: string): Promise<AssistantReply | undefined> {
    append(createMessage('user', text, { sessionId: sessionId.value }))
    streaming.value = true
    streamingContent.value = ''
    let reply = await streamReply(text)
    if (!reply) {
      try {
        reply = await httpReply(text, source)
      } catch {
        reply = undefined
      }
    }
    streaming.value = false
    streamingContent.value = ''
    if (!reply) {
      pushToast(translate('aiChatCommon.requestErrorToast'), 'error')
      append(createMessage('assistant', translate('aiChatCommon.requestErrorFallback'), { sessionId: sessionId.value }))
      return undefined
    }
    try {
      await startProposedApplication(reply.content)
    } catch {
      // The reply stands even when the application could not be started.
    }
    return reply
  }

  function clearMessages(): void {
    sessionId.value = newId()
    messages.value = [greeting(options.brand())]
    streamingContent.value = ''
  }

  return {
    messages: readonly(messages) as DeepReadonly<Ref<ChatMessage[]>>,
    sessionId: readonly(sessionId),
    streaming: readonly(streaming),
    streamingContent: readonly(streamingContent),
    loading: readonly(loadingState()),
    buildCurrentContext,
    sendMessage,
    clearMessages,
    analyzeResume: (resumeId: string) => aiCall(() => api.ai['analyze-resume'].post({ resumeId }), 'analyzeResumeFailed'),
    generateCoverLetter: (payload: unknown) => aiCall(() => api.ai['generate-cover-letter'].post(payload), 'generateCoverLetterFailed'),
    matchJobs: (resumeId: string) => aiCall(() => api.ai['match-jobs'].post({ resumeId }), 'matchJobsFailed'),
    getModels: () => aiCall(() => api.ai.models.get(), 'fetchModelsFailed'),
    getUsage: () => aiCall(() => api.ai.usage.get(), 'fetchUsageFailed'),
  }
}

export type AiAssistant = ReturnType<typeof createAiAssistant>

/** The service for a component: the current route and the loaded brand. */
export function useAiAssistant(): AiAssistant {
  const route = useRoute()
  const brand = useBrand()
  return createAiAssistant({ route: () => route, brand: () => brand.value })
}
