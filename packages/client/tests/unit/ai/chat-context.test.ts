import { describe, expect, it } from 'vitest'
import { buildChatContext, type RouteLike, type WorkspaceLists } from '~/views/ai/chat-context'
import { contextChips, contextLabel, contextualPrompts } from '~/views/ai/chat-prompts'
import { englishTranslate } from '../helpers/mount'

const t = englishTranslate()
const lists: WorkspaceLists = {
  resumes: [{ id: 'r1', name: 'Gameplay CV' }],
  jobs: [
    { id: 'j1', title: 'Gameplay Programmer', company: 'Riot Games' },
    { id: 'j2', title: 'Tools Engineer', company: 'Ubisoft' },
  ],
  currentStudio: { id: 'studio-9', name: 'Supercell' },
  interviewSessions: [{ id: 's1', jobId: 'j2', config: { roleType: 'engineer' } }],
  portfolio: { projects: [{ id: 'p1' }, { id: 'p2' }] },
}
const at = (path: string, params: Record<string, unknown> = {}, query: Record<string, unknown> = {}): RouteLike => ({ path, params, query })

describe('chat context', () => {
  it.each([
    ['job detail', at('/jobs/j1', { id: 'j1' }), 'job_search', { type: 'job', id: 'j1', label: 'Gameplay Programmer at Riot Games' }],
    ['interview for a job', at('/interview', {}, { job: ['', 'j2'] }), 'interview', { type: 'job', id: 'j2', label: 'Tools Engineer at Ubisoft' }],
    ['resume by query', at('/resume', {}, { resumeId: 'r1' }), 'resume', { type: 'resume', id: 'r1', label: 'Gameplay CV' }],
    ['studio detail', at('/studios/studio-9', { id: 'studio-9' }), 'general', { type: 'studio', id: 'studio-9', label: 'Supercell' }],
    ['session found through its job', at('/interview/session', {}, { id: 's1' }), 'interview', { type: 'interview_session', id: 's1', label: 'Tools Engineer at Ubisoft' }],
    ['session not in the list', at('/interview/session', {}, { id: 'gone' }), 'interview', { type: 'interview_session', id: 'gone' }],
    ['automation run', at('/automation/runs/run_1', { id: 'run_1' }), 'automation', { type: 'automation_run', id: 'run_1' }],
    ['nothing in focus', at('/skills'), 'skills', undefined],
  ])('%s', (_name, route, domain, entity) => {
    const context = buildChatContext(route, lists)
    expect(context.domain).toBe(domain)
    expect(context.entity).toEqual(entity)
    expect(context.source).toBe('floating-widget')
  })

  it('keeps only non-empty route texts and counts the shared lists', () => {
    const context = buildChatContext({ path: '/ai/chat', name: 'ai-chat', params: { id: ['', 'x'], other: 'y' }, query: { a: '', b: ['', 'two'], c: 3 } }, lists)
    expect(context.source).toBe('chat-page')
    expect(context.route).toEqual({ path: '/ai/chat', name: 'ai-chat', params: { other: 'y' }, query: { b: 'two' } })
    expect(context.state).toMatchObject({ resumeCount: 1, jobCount: 2, studioCount: 1, interviewSessionCount: 1, portfolioProjectCount: 2, hasJobs: true })
  })

  it('offers only the general prompt on the chat page without a focus', () => {
    const context = buildChatContext(at('/ai/chat'), { ...lists, currentStudio: undefined, resumes: [] })
    expect(contextLabel(context, t)).toBe('General')
    expect(contextualPrompts(context, t)).toEqual(['What should I focus on next in my job search?'])
    expect(contextChips(context, t)).toEqual(['2 tracked jobs', '1 session', '2 projects'])
  })

  it('leads with the studio of the query on the chat page', () => {
    const context = buildChatContext(at('/ai/chat', {}, { studio: 'studio-9' }), lists)
    expect(contextChips(context, t)[0]).toBe('Studio: Supercell')
    expect(contextualPrompts(context, t)).toEqual([
      'Give me focused coaching for Supercell.',
      'Coach me on how to approach Supercell.',
      'What should I focus on next in my job search?',
    ])
  })
})
