import { describe, expect, it } from 'vitest'
import ResumePreviewView from '~/views/resume/preview/ResumePreviewView.vue'
import { mountView, useViewTests } from '../helpers/mount-view'

const RESUME = {
  id: 'r1',
  name: 'Gameplay Resume',
  template: 'executive',
  personalInfo: { name: 'Ada Park', email: 'ada@example.com', linkedIn: 'https://www.linkedin.com/in/ada' },
  summary: 'Gameplay programmer.',
  experience: [{ title: 'Gameplay Programmer', company: 'Lumen Games', startDate: '2020-01' }],
  skills: { technical: ['C++'], soft: ['Mentoring'], gaming: ['Speedrunning'] },
  gamingExperience: { gameEngines: 'Unreal Engine', shippedTitles: 'Skyforge ;  Ember Tide ;' },
}

const api = useViewTests(() => ({ 'GET /api/resumes/r1': { body: RESUME } }))
const open = (url = '/resume/preview?id=r1') => mountView(ResumePreviewView, '/resume/preview', url)

describe('ResumePreviewView', { timeout: 30_000 }, () => {
  it('renders the saved resume in its template with its sections in order', async () => {
    const { wrapper } = await open()
    const document = wrapper.find('[data-resume-export-template]')
    expect(document.attributes('data-resume-export-template')).toBe('executive')
    expect(document.classes()).toContain('resume-preview-theme-executive')
    expect(document.find('header').classes()).toContain('text-center')
    expect(document.findAll('h3').map((heading) => heading.text())).toEqual(['Professional Summary', 'Experience', 'Skills', 'Gaming Career Context'])
    expect(document.text()).toContain('2020-01 - Present')
    expect(document.findAll('[data-skills-layout] li').map((item) => item.text())).toEqual(['C++', 'Mentoring', 'Speedrunning'])
    expect(document.find('[data-skills-layout]').classes()).toContain('grid-cols-2')
    const link = document.find('a[aria-label="Open LinkedIn profile"]')
    expect(link.attributes('rel')).toBe('noopener noreferrer')
    expect(document.findAll('ul.list-disc li').map((item) => item.text())).toEqual(['Skyforge', 'Ember Tide'])
  })

  it('falls back to the Modern styles for a template it does not know', async () => {
    api.routes['GET /api/resumes/r1'] = { body: { ...RESUME, template: 'vaporwave' } }
    const { wrapper } = await open()
    const document = wrapper.find('[data-resume-export-template]')
    expect(document.attributes('data-resume-export-template')).toBe('modern')
    expect(document.find('header').classes()).toContain('text-start')
  })

  it('offers a retry when the resume cannot be read, and the empty state without an id', async () => {
    api.routes['GET /api/resumes/r1'] = { unreachable: true }
    const failed = await open()
    expect(failed.wrapper.find('[role="alert"]').exists()).toBe(true)
    api.routes['GET /api/resumes/r1'] = { body: RESUME }
    await failed.wrapper.find('button[aria-label="Retry loading resume preview"]').trigger('click')
    await new Promise((resolve) => setTimeout(resolve, 0))
    failed.wrapper.unmount()
    const empty = await open('/resume/preview')
    expect(empty.wrapper.text()).toContain('Resume not found')
    expect(api.sent.filter((line) => line.startsWith('GET /api/resumes/r1'))).toHaveLength(2)
  })
})
