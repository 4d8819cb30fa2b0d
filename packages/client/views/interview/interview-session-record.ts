import { asBoolean, asDateText, asMember, asNumber, asText, asTextList, isRecord, type UnknownRecord } from '~/core/records/normalizers'
import { normalizeEnrichment, type JobEnrichment } from '~/views/jobs/job-record'

export const SESSION_STATUSES = ['preparing', 'active', 'paused', 'completed', 'cancelled'] as const
export const QUESTION_TYPES = ['behavioral', 'technical', 'studio-specific', 'intro', 'closing'] as const
export const QUESTION_DIFFICULTIES = ['easy', 'medium', 'hard'] as const
export const ANALYSIS_SOURCES = ['ai', 'heuristic'] as const
export const FINAL_ANALYSIS_SOURCES = ['ai', 'heuristic', 'mixed'] as const
export const JOB_TARGET_STUDIO = 'job-target'

export type SessionStatus = (typeof SESSION_STATUSES)[number]
export type QuestionType = (typeof QUESTION_TYPES)[number]
export type QuestionDifficulty = (typeof QUESTION_DIFFICULTIES)[number]
export type InterviewMode = 'job' | 'studio'
export type ConversationStyle = 'natural' | 'structured'

export interface VoiceSettings {
  microphoneId?: string
  speakerId?: string
  voiceId?: string
  rate: number
  pitch: number
  volume: number
  language: string
}

export interface TargetJob {
  id: string
  title: string
  company: string
  location: string
  description?: string
  requirements: string[]
  technologies: string[]
  source?: string
  postedDate?: string
  url?: string
  enrichment?: JobEnrichment
}

export interface CandidateContext {
  resumeId?: string
  coverLetterId?: string
  portfolioId?: string
}

export interface SessionConfig {
  roleType: string
  roleCategory?: string
  experienceLevel: string
  focusAreas: string[]
  duration: number
  questionCount: number
  includeTechnical: boolean
  includeBehavioral: boolean
  includeStudioSpecific: boolean
  enableVoiceMode?: boolean
  technologies: string[]
  interviewMode: InterviewMode
  conversationStyle: ConversationStyle
  voiceSettings?: VoiceSettings
  targetJob?: TargetJob
  candidateContext?: CandidateContext
}

export interface InterviewQuestion {
  id: string
  question: string
  type: QuestionType
  followUps: string[]
  expectedDuration: number
  difficulty: QuestionDifficulty
  tags: string[]
  score?: number
  feedback?: string
  response?: string
}

export interface AnswerAnalysis {
  score: number
  feedback: string
  strengths: string[]
  improvements: string[]
  source: 'ai' | 'heuristic' | 'unknown'
  provider?: string
  model?: string
}

export interface InterviewResponse {
  questionId: string
  transcript: string
  duration: number
  timestamp: number
  confidence: number
  aiAnalysis?: AnswerAnalysis
}

export interface ProvenanceCounts {
  ai: number
  heuristic: number
  unknown: number
}

export interface FinalAnalysis {
  overallScore: number
  strengths: string[]
  improvements: string[]
  recommendations: string[]
  analysisSource: 'ai' | 'heuristic' | 'mixed' | 'unknown'
  feedback?: string
  aiAverageScore: number | null
  provenanceCounts?: ProvenanceCounts
}

export interface InterviewerPersona {
  name: string
  role: string
  studioName: string
  background: string
  style: string
  experience: string
}

export interface InterviewSession {
  id: string
  studioId: string
  config: SessionConfig
  questions: InterviewQuestion[]
  currentQuestionIndex: number
  totalQuestions: number
  startTime: number
  endTime?: number
  status: SessionStatus
  responses: InterviewResponse[]
  role?: string
  studioName?: string
  score?: number
  duration?: string
  overallFeedback?: string
  totalResponses?: number
  createdAt?: string
  updatedAt?: string
  finalAnalysis?: FinalAnalysis
  interviewerPersona?: InterviewerPersona
}

export type InterviewStats = Record<string, number>

export interface ModelAttribution {
  provider: string
  model: string
}

function integer(value: unknown): number | undefined {
  const number = asNumber(value)
  return number === undefined ? undefined : Math.trunc(number)
}

/** Copies the members whose readers give a value; absent ones stay absent. */
function defined<T extends object>(target: T, extras: Partial<T>): T {
  for (const [key, value] of Object.entries(extras)) if (value !== undefined) Object.assign(target, { [key]: value })
  return target
}

function texts(record: UnknownRecord, keys: readonly string[]): Record<string, string> {
  return Object.fromEntries(keys.flatMap((key) => (asText(record[key]) ? [[key, record[key] as string]] : [])))
}

function normalizeVoiceSettings(value: unknown): VoiceSettings | undefined {
  if (!isRecord(value)) return undefined
  const rate = asNumber(value.rate)
  const pitch = asNumber(value.pitch)
  const volume = asNumber(value.volume)
  const language = asText(value.language)
  if (rate === undefined || pitch === undefined || volume === undefined || language === undefined) return undefined
  return { ...texts(value, ['microphoneId', 'speakerId', 'voiceId']), rate, pitch, volume, language }
}

function normalizeTargetJob(value: unknown): TargetJob | undefined {
  if (!isRecord(value)) return undefined
  const required = texts(value, ['id', 'title', 'company', 'location'])
  if (Object.keys(required).length < 4) return undefined
  const job: TargetJob = {
    ...(required as Pick<TargetJob, 'id' | 'title' | 'company' | 'location'>),
    ...texts(value, ['description', 'source', 'postedDate', 'url']),
    requirements: asTextList(value.requirements),
    technologies: asTextList(value.technologies),
  }
  return defined(job, { enrichment: normalizeEnrichment(value.enrichment) })
}

function normalizeCandidateContext(value: unknown): CandidateContext | undefined {
  if (!isRecord(value)) return undefined
  const context = texts(value, ['resumeId', 'coverLetterId', 'portfolioId'])
  return Object.keys(context).length > 0 ? context : undefined
}

/** A session configuration; anything missing takes its default. */
export function normalizeSessionConfig(value: unknown, questionCount: number): SessionConfig {
  const record = isRecord(value) ? value : {}
  const config: SessionConfig = {
    roleType: asText(record.roleType) ?? 'Generalist',
    experienceLevel: asText(record.experienceLevel) ?? 'mid',
    focusAreas: asTextList(record.focusAreas),
    duration: asNumber(record.duration) ?? 25,
    questionCount: asNumber(record.questionCount) ?? questionCount,
    includeTechnical: asBoolean(record.includeTechnical) ?? true,
    includeBehavioral: asBoolean(record.includeBehavioral) ?? true,
    includeStudioSpecific: asBoolean(record.includeStudioSpecific) ?? true,
    technologies: asTextList(record.technologies),
    interviewMode: record.interviewMode === 'job' ? 'job' : 'studio',
    conversationStyle: record.conversationStyle === 'structured' ? 'structured' : 'natural',
  }
  return defined(config, {
    roleCategory: asText(record.roleCategory),
    enableVoiceMode: asBoolean(record.enableVoiceMode),
    voiceSettings: normalizeVoiceSettings(record.voiceSettings),
    targetJob: normalizeTargetJob(record.targetJob),
    candidateContext: normalizeCandidateContext(record.candidateContext),
  })
}

function normalizeQuestion(value: unknown): InterviewQuestion | undefined {
  if (!isRecord(value)) return undefined
  const id = asText(value.id)
  const question = asText(value.question)
  if (!id || !question) return undefined
  return defined<InterviewQuestion>(
    {
      id,
      question,
      type: asMember(value.type, QUESTION_TYPES) ?? 'behavioral',
      followUps: asTextList(value.followUps),
      expectedDuration: asNumber(value.expectedDuration) ?? 60,
      difficulty: asMember(value.difficulty, QUESTION_DIFFICULTIES) ?? 'medium',
      tags: asTextList(value.tags),
    },
    { score: asNumber(value.score), feedback: asText(value.feedback), response: asText(value.response) },
  )
}

function normalizeAnalysis(value: unknown): AnswerAnalysis | undefined {
  if (!isRecord(value)) return undefined
  return defined<AnswerAnalysis>(
    {
      score: asNumber(value.score) ?? 0,
      feedback: typeof value.feedback === 'string' ? value.feedback : '',
      strengths: asTextList(value.strengths),
      improvements: asTextList(value.improvements),
      source: asMember(value.source, ANALYSIS_SOURCES) ?? 'unknown',
    },
    { provider: asText(value.provider), model: asText(value.model) },
  )
}

function normalizeResponse(value: unknown, now: number): InterviewResponse | undefined {
  if (!isRecord(value)) return undefined
  const questionId = asText(value.questionId)
  const transcript = asText(value.transcript)
  if (!questionId || !transcript) return undefined
  return defined<InterviewResponse>(
    {
      questionId,
      transcript,
      duration: asNumber(value.duration) ?? 0,
      timestamp: asNumber(value.timestamp) ?? now,
      confidence: asNumber(value.confidence) ?? 0,
    },
    { aiAnalysis: normalizeAnalysis(value.aiAnalysis) },
  )
}

function normalizeProvenanceCounts(value: unknown): ProvenanceCounts | undefined {
  if (!isRecord(value)) return undefined
  const ai = asNumber(value.ai)
  const heuristic = asNumber(value.heuristic)
  const unknown = asNumber(value.unknown)
  if (ai === undefined || heuristic === undefined || unknown === undefined) return undefined
  return { ai, heuristic, unknown }
}

function normalizeFinalAnalysis(value: unknown): FinalAnalysis | undefined {
  if (!isRecord(value)) return undefined
  return defined<FinalAnalysis>(
    {
      overallScore: asNumber(value.overallScore) ?? 0,
      strengths: asTextList(value.strengths),
      improvements: asTextList(value.improvements),
      recommendations: asTextList(value.recommendations),
      analysisSource: asMember(value.analysisSource, FINAL_ANALYSIS_SOURCES) ?? 'unknown',
      aiAverageScore: asNumber(value.aiAverageScore) ?? null,
    },
    { feedback: asText(value.feedback), provenanceCounts: normalizeProvenanceCounts(value.provenanceCounts) },
  )
}

function normalizePersona(value: unknown): InterviewerPersona | undefined {
  if (!isRecord(value)) return undefined
  const text = (key: string) => (typeof value[key] === 'string' ? (value[key] as string) : '')
  return {
    name: text('name'),
    role: text('role'),
    studioName: text('studioName'),
    background: text('background'),
    style: text('style'),
    experience: text('experience'),
  }
}

function listOf<T>(value: unknown, normalize: (item: unknown) => T | undefined): T[] {
  return Array.isArray(value) ? value.flatMap((item) => normalize(item) ?? []) : []
}

/** A session, or nothing without a non-blank id and studio id. */
export function normalizeInterviewSession(value: unknown, now: () => number = Date.now): InterviewSession | undefined {
  if (!isRecord(value)) return undefined
  const id = asText(value.id)
  const studioId = asText(value.studioId)
  if (!id || !studioId) return undefined
  const clock = now()
  const questions = listOf(value.questions, normalizeQuestion)
  const session: InterviewSession = {
    id,
    studioId,
    config: normalizeSessionConfig(value.config, questions.length),
    questions,
    currentQuestionIndex: integer(value.currentQuestionIndex) ?? 0,
    totalQuestions: integer(value.totalQuestions) ?? questions.length,
    startTime: asNumber(value.startTime) ?? clock,
    status: asMember(value.status, SESSION_STATUSES) ?? 'active',
    responses: listOf(value.responses, (item) => normalizeResponse(item, clock)),
  }
  return defined(session, {
    endTime: asNumber(value.endTime),
    ...texts(value, ['role', 'studioName', 'duration', 'overallFeedback']),
    // The API client turns date stamps into dates; the record keeps them as ISO text.
    createdAt: asDateText(value.createdAt),
    updatedAt: asDateText(value.updatedAt),
    score: asNumber(value.score),
    totalResponses: asNumber(value.totalResponses),
    finalAnalysis: normalizeFinalAnalysis(value.finalAnalysis),
    interviewerPersona: normalizePersona(value.interviewerPersona),
  })
}

/** The sessions of a list, dropping what does not normalise; a non-list gives none. */
export function normalizeInterviewSessions(value: unknown): InterviewSession[] {
  const now = Date.now()
  return listOf(value, (item) => normalizeInterviewSession(item, () => now))
}

/** Practice statistics: the finite number members of the answer. */
export function normalizeInterviewStats(value: unknown): InterviewStats | undefined {
  if (!isRecord(value)) return undefined
  return Object.fromEntries(Object.entries(value).flatMap(([key, item]) => (asNumber(item) === undefined ? [] : [[key, item as number]])))
}

/** The distinct provider and model pairs that scored answers with AI, in first-seen order. */
export function modelAttributions(responses: readonly InterviewResponse[]): ModelAttribution[] {
  const seen = new Set<string>()
  const attributions: ModelAttribution[] = []
  for (const { aiAnalysis } of responses) {
    if (aiAnalysis?.source !== 'ai') continue
    const provider = aiAnalysis.provider ?? ''
    const model = aiAnalysis.model ?? ''
    if (!provider && !model) continue
    const key = `${provider} ${model}`
    if (seen.has(key)) continue
    seen.add(key)
    attributions.push({ provider, model })
  }
  return attributions
}
