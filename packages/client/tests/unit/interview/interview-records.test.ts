import { describe, expect, it } from 'vitest'
import { durationMinutes, filterByStudio, studioNames } from '~/views/interview/history-format'
import {
  modelAttributions,
  normalizeInterviewSession,
  normalizeInterviewSessions,
  normalizeInterviewStats,
  type InterviewResponse,
} from '~/views/interview/interview-session-record'

const now = () => 1_000

describe('interview session record', () => {
  it('drops sessions without an id or studio id and keeps the rest', () => {
    const sessions = normalizeInterviewSessions([{ id: 'a', studioId: 's' }, { id: ' ', studioId: 's' }, { id: 'b' }, 'junk'])
    expect(sessions.map((session) => session.id)).toEqual(['a'])
    expect(normalizeInterviewSessions({ sessions: [] })).toEqual([])
  })

  it('fills the defaults of a bare session', () => {
    expect(normalizeInterviewSession({ id: 'a', studioId: 'job-target', status: 'paused-ish' }, now)).toEqual({
      id: 'a',
      studioId: 'job-target',
      config: {
        roleType: 'Generalist',
        experienceLevel: 'mid',
        focusAreas: [],
        duration: 25,
        questionCount: 0,
        includeTechnical: true,
        includeBehavioral: true,
        includeStudioSpecific: true,
        technologies: [],
        interviewMode: 'studio',
        conversationStyle: 'natural',
      },
      questions: [],
      currentQuestionIndex: 0,
      totalQuestions: 0,
      startTime: 1_000,
      status: 'active',
      responses: [],
    })
  })

  it('reads questions, responses, analysis and configuration by their rules', () => {
    const session = normalizeInterviewSession(
      {
        id: 'a',
        studioId: 's',
        config: {
          interviewMode: 'job',
          conversationStyle: 'structured',
          voiceSettings: { rate: 1, pitch: 1, volume: 1 },
          targetJob: { id: 'j', title: 'Dev', company: 'C', location: 'L', requirements: ['x', 2] },
          candidateContext: { resumeId: ' ' },
        },
        questions: [{ id: 'q1', question: 'Why?', type: 'odd', difficulty: 'hard' }, { id: 'q2' }, { question: 'lost' }],
        responses: [
          { questionId: 'q1', transcript: 'Because', aiAnalysis: { score: 80, source: 'gpt' } },
          { questionId: 'q1', transcript: ' ' },
        ],
        finalAnalysis: { overallScore: 70, analysisSource: 'mixed', aiAverageScore: null, provenanceCounts: { ai: 1, heuristic: 1 } },
        interviewerPersona: { name: 'Dana', role: 3 },
      },
      now,
    )!
    expect(session.config.questionCount).toBe(1)
    expect(session.config.interviewMode).toBe('job')
    expect(session.config.conversationStyle).toBe('structured')
    expect(session.config.voiceSettings).toBeUndefined()
    expect(session.config.candidateContext).toBeUndefined()
    expect(session.config.targetJob).toEqual({ id: 'j', title: 'Dev', company: 'C', location: 'L', requirements: ['x'], technologies: [] })
    expect(session.questions).toEqual([
      { id: 'q1', question: 'Why?', type: 'behavioral', followUps: [], expectedDuration: 60, difficulty: 'hard', tags: [] },
    ])
    expect(session.responses).toHaveLength(1)
    expect(session.responses[0]!.aiAnalysis).toEqual({ score: 80, feedback: '', strengths: [], improvements: [], source: 'unknown' })
    expect(session.finalAnalysis).toEqual({
      overallScore: 70,
      strengths: [],
      improvements: [],
      recommendations: [],
      analysisSource: 'mixed',
      aiAverageScore: null,
    })
    expect(session.interviewerPersona).toEqual({ name: 'Dana', role: '', studioName: '', background: '', style: '', experience: '' })
  })

  it('keeps only the finite numbers of the statistics', () => {
    expect(normalizeInterviewStats({ totalSessions: 3, averageScore: Number.NaN, label: 'x', improvementTrend: -4 })).toEqual({
      totalSessions: 3,
      improvementTrend: -4,
    })
    expect(normalizeInterviewStats([1])).toBeUndefined()
  })
})

describe('model attribution', () => {
  const scored = (source: string, provider?: string, model?: string): InterviewResponse => ({
    questionId: 'q',
    transcript: 't',
    duration: 0,
    timestamp: 0,
    confidence: 0,
    aiAnalysis: { score: 1, feedback: '', strengths: [], improvements: [], source: source as 'ai', provider, model },
  })

  it('lists each AI provider and model once, in first-seen order', () => {
    expect(
      modelAttributions([
        scored('ai', 'local', 'llama'),
        scored('heuristic', 'local', 'other'),
        scored('ai', 'local', 'llama'),
        scored('unknown', 'openai', 'gpt'),
        scored('ai'),
        scored('ai', 'openai', 'gpt-4o'),
      ]),
    ).toEqual([
      { provider: 'local', model: 'llama' },
      { provider: 'openai', model: 'gpt-4o' },
    ])
  })
})

describe('history formatting', () => {
  it.each([
    ['1h 30m', 90],
    ['45 M', 45],
    ['90s', 2],
    ['12m 05s', 12],
    ['soon', undefined],
    [25, 25],
    [0, 0],
    [null, undefined],
  ])('duration %j reads as %j minutes', (duration, minutes) => {
    expect(durationMinutes(duration)).toBe(minutes)
  })

  it('filters by studio name, offering each studio once', () => {
    const sessions = normalizeInterviewSessions([
      { id: 'a', studioId: 's', studioName: 'Ember' },
      { id: 'b', studioId: 's', studioName: ' ' },
      { id: 'c', studioId: 't', studioName: 'Ember' },
      { id: 'd', studioId: 'u', studioName: 'Lumen' },
    ])
    expect(studioNames(sessions)).toEqual(['Ember', 'Lumen'])
    expect(filterByStudio(sessions, 'Ember').map((session) => session.id)).toEqual(['a', 'c'])
    expect(filterByStudio(sessions, 'Gone')).toEqual([])
    expect(filterByStudio(sessions, '')).toHaveLength(4)
  })
})
