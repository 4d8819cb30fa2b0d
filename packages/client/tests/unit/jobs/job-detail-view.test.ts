import { describe, expect, it } from 'vitest'
import JobDetailView from '~/views/jobs/JobDetailView.vue'
import { mountView, settle, toastMessages, useViewTests } from '../helpers/mount-view'

const JOB = {
  id: 'j1',
  title: 'Gameplay Engineer',
  company: 'Lumen Games',
  location: 'Lyon',
  remote: true,
  url: 'https://lumen.example/careers',
  studioType: 'VR/AR',
  platforms: ['PC'],
  gameGenres: [],
  requirements: [],
  technologies: ['C++'],
  postedDate: '2026-01-10T00:00:00Z',
}

let saved: unknown[] = []
const api = useViewTests(() => {
  saved = []
  return {
    'GET /api/jobs/j1': { body: JOB },
    'GET /api/jobs/saved': () => ({ body: saved }),
    'POST /api/jobs/save': () => {
      saved = [{ job: JOB }]
      return { body: { ok: true } }
    },
    'DELETE /api/jobs/save/j1': () => {
      saved = []
      return { body: { ok: true } }
    },
    'POST /api/jobs/apply': { status: 201, body: { id: 'a1' } },
    'GET /api/jobs/applications': { body: [{ job: JOB }] },
  }
})

const detail = (id = 'j1') => mountView(JobDetailView, '/jobs/:id', `/jobs/${id}`)

describe('JobDetailView', () => {
  it('shows the job, its company facts and only the sections it has', async () => {
    const { wrapper } = await detail()
    expect(wrapper.find('h1').text()).toBe('Gameplay Engineer')
    expect(wrapper.find('nav[aria-label="Breadcrumb"]').text()).toContain('Gameplay Engineer')
    expect(wrapper.text()).toContain('January 10, 2026')
    expect(wrapper.text()).toContain('Technologies')
    expect(wrapper.text()).not.toContain('Requirements')
    expect(wrapper.text()).not.toContain('Genres')
    const website = wrapper.find('a[aria-label="Open website for Lumen Games"]')
    expect(website.attributes()).toMatchObject({ target: '_blank', rel: 'noopener noreferrer', href: 'https://lumen.example/careers' })
  })

  it('saves and unsaves, following the saved list', async () => {
    const { wrapper } = await detail()
    await wrapper.find('button[aria-label="Save this job"]').trigger('click')
    await settle()
    expect(wrapper.find('[data-job-action="save-toggle"]').text()).toBe('Saved')
    await wrapper.find('button[aria-label="Unsave this job"]').trigger('click')
    await settle()
    expect(wrapper.find('[data-job-action="save-toggle"]').text()).toBe('Save Job')
    expect(toastMessages()).toEqual(['success: Job saved', 'success: Job unsaved'])
  })

  it('keeps the dialog and its notes when applying fails, and sends the notes as typed once it works', async () => {
    api.routes['POST /api/jobs/apply'] = { status: 500, body: { message: 'database is locked' } }
    const { wrapper } = await detail()
    await wrapper.find('button[aria-label="Apply to this job"]').trigger('click')
    await settle()
    await wrapper.find('textarea[aria-label="Application notes"]').setValue('  Referred by Sam ')
    await wrapper.find('form').trigger('submit')
    await settle()
    expect(toastMessages()).toEqual(['error: Failed to apply to job'])
    expect((wrapper.find('textarea').element as HTMLTextAreaElement).value).toBe('  Referred by Sam ')

    api.routes['POST /api/jobs/apply'] = { status: 201, body: { id: 'a1' } }
    await wrapper.find('form').trigger('submit')
    await settle()
    expect(api.bodies.filter((body) => body && (body as { jobId?: string }).jobId)).toEqual([
      { jobId: 'j1', notes: '  Referred by Sam ' },
      { jobId: 'j1', notes: '  Referred by Sam ' },
    ])
    expect(toastMessages()).toContain('success: Application submitted')
    expect((wrapper.find('textarea').element as HTMLTextAreaElement).value).toBe('')
  })

  it('says "Job not found" for an id the server does not know', async () => {
    const { wrapper } = await detail('missing')
    expect(wrapper.text()).toContain('Job not found')
    expect(wrapper.find('[role="alert"]').exists()).toBe(false)
  })

  it('fails the whole load when the saved list cannot be read', async () => {
    api.routes['GET /api/jobs/saved'] = { status: 500, body: { message: 'nope' } }
    const { wrapper } = await detail()
    expect(wrapper.find('[role="alert"]').text()).toContain('Failed to fetch saved jobs')
    expect(wrapper.find('button[aria-label="Retry loading job details"]').exists()).toBe(true)
  })

  it('loads the next job when the id in the address changes', async () => {
    api.routes['GET /api/jobs/j2'] = { body: { ...JOB, id: 'j2', title: 'Tools Programmer' } }
    const { wrapper, router } = await detail()
    await router.push('/jobs/j2')
    await settle()
    expect(wrapper.find('h1').text()).toBe('Tools Programmer')
  })
})
