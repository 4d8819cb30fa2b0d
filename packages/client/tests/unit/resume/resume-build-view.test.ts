import { describe, expect, it } from 'vitest'
import ResumeBuildView from '~/views/resume/build/ResumeBuildView.vue'
import { mountView, settle, toastMessages, useViewTests } from '../helpers/mount-view'

const QUESTIONS = [
  { id: 'q1', question: 'Which engine have you shipped with?', category: 'Experience' },
  { id: 'q2', question: 'Describe a combat system you built.', category: 'Projects' },
  { id: 'q3', question: 'How do you profile frame time?', category: 'Skills' },
  { id: 'q4', question: 'Which genres do you play?', category: 'Gaming' },
]

const api = useViewTests(() => ({
  'GET /api/studios': { body: { studios: [{ id: 's1', name: 'Lumen Games' }] } },
  'POST /api/resumes/from-questions/generate': { body: { questions: QUESTIONS } },
  'POST /api/resumes/from-questions/synthesize': { body: { id: 'r9', name: 'AI resume' } },
  'GET /api/resumes': { body: [] },
}))

async function open() {
  const { wrapper, router } = await mountView(ResumeBuildView, '/resume/build', '/resume/build')
  const generate = async (role = 'Gameplay Programmer') => {
    await wrapper.find('#build-target-role').setValue(role)
    await wrapper.find('form').trigger('submit')
    await settle()
  }
  const answer = async (text: string) => {
    await wrapper.find('textarea').setValue(text)
  }
  const button = (label: string) => wrapper.findAll('button').find((item) => item.text() === label)!
  const progress = () => Number(wrapper.find('progress').attributes('value'))
  return { wrapper, router, generate, answer, button, progress }
}

describe('ResumeBuildView', { timeout: 30_000 }, () => {
  it('sends the studio picked in the select over a typed name, and the chosen level', async () => {
    const { wrapper, generate } = await open()
    await wrapper.find('#build-studio').setValue('s1')
    await wrapper.find('#build-studio-name').setValue('Typed Studio')
    await wrapper.find('#build-experience').setValue('Senior')
    await generate('  Gameplay Programmer  ')
    const body = api.bodies[api.sent.findIndex((line) => line.startsWith('POST /api/resumes/from-questions/generate'))]
    expect(body).toEqual({ targetRole: 'Gameplay Programmer', studioName: 'Lumen Games', experienceLevel: 'Senior' })
  })

  it('walks the questions with progress, then creates the resume and opens it in the editor', async () => {
    const { wrapper, router, generate, answer, button, progress } = await open()
    expect(progress()).toBe(0)
    expect(wrapper.find('button[type="submit"]').attributes('disabled')).toBeDefined()
    await generate()
    expect(wrapper.text()).toContain('Question 1 of 4')
    expect(progress()).toBe(25)
    expect(button('Back').attributes('disabled')).toBeDefined()
    expect(button('Next').attributes('disabled')).toBeDefined()
    await answer('Unreal Engine 5')
    await button('Next').trigger('click')
    await answer('A parry system with hit-stop')
    expect(progress()).toBe(50)
    await button('Back').trigger('click')
    expect((wrapper.find('textarea').element as HTMLTextAreaElement).value).toBe('Unreal Engine 5')
    await button('Next').trigger('click')
    await button('Next').trigger('click')
    await answer('Unreal Insights')
    await button('Next').trigger('click')
    await answer('  Soulslikes  ')
    await button('Create Resume').trigger('click')
    await settle()
    const body = api.bodies[api.sent.findIndex((line) => line.startsWith('POST /api/resumes/from-questions/synthesize'))] as { questionsAndAnswers: unknown[] }
    expect(body.questionsAndAnswers[3]).toEqual({ id: 'q4', question: 'Which genres do you play?', answer: 'Soulslikes', category: 'Gaming' })
    expect(toastMessages()).toContain('success: Resume created')
    expect(router.currentRoute.value.fullPath).toBe('/resume?id=r9')
  })

  it('stays on the target with a message when the questions lack a category, without a toast', async () => {
    api.routes['POST /api/resumes/from-questions/generate'] = { body: { questions: [{ id: 'q1', question: 'Why games?' }] } }
    const { wrapper, generate } = await open()
    await generate()
    expect(wrapper.find('[role="alert"]').text()).toBe('No questions were generated. Please try again.')
    expect((wrapper.find('#build-target-role').element as HTMLInputElement).value).toBe('Gameplay Programmer')
    expect(toastMessages()).toEqual([])
  })

  it.each([
    [{ status: 200, body: { error: 'Synthesis failed', details: 'Configure an AI provider for resumes in Settings' } }, 'Configure an AI provider for resumes in Settings'],
    [{ status: 200, body: { name: 'no id' } }, 'Resume synthesis payload is missing an id'],
    [{ status: 500 }, 'Failed to create resume'],
  ])('a failed synthesis keeps the answers and shows why (%#)', async (answerOfServer, message) => {
    api.routes['POST /api/resumes/from-questions/synthesize'] = answerOfServer
    api.routes['POST /api/resumes/from-questions/generate'] = { body: { questions: QUESTIONS.slice(0, 1) } }
    const { wrapper, generate, answer, button } = await open()
    await generate()
    await answer('Unreal Engine 5')
    await button('Create Resume').trigger('click')
    await settle()
    expect(wrapper.find('[role="alert"]').text()).toContain(message)
    expect(toastMessages().some((text) => text.startsWith('error:') && text.includes(message))).toBe(true)
    expect((wrapper.find('textarea').element as HTMLTextAreaElement).value).toBe('Unreal Engine 5')
  })

  it('a failed generation returns to the target with the error inline and in a toast', async () => {
    api.routes['POST /api/resumes/from-questions/generate'] = { status: 503, body: { message: 'No AI provider is configured for resume' } }
    const { wrapper, generate } = await open()
    await generate()
    expect(wrapper.find('[role="alert"]').text()).toContain('No AI provider is configured for resume')
    expect(toastMessages()[0]).toMatch(/^error: .*No AI provider/)
  })
})
