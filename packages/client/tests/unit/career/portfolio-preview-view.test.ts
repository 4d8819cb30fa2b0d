import { describe, expect, it } from 'vitest'
import PortfolioPreviewView from '~/views/portfolio/preview/PortfolioPreviewView.vue'
import { mountView, useViewTests } from '../helpers/mount-view'

const project = (id: string, featured: boolean, liveUrl?: string) => ({ id, title: `Project ${id}`, description: `About ${id}`, technologies: ['Unity'], featured, liveUrl })
const PORTFOLIO = {
  id: 'p1',
  metadata: { title: 'Ada builds worlds', bio: 'Level designer.', email: 'ada@example.com', website: 'javascript:alert(1)' },
  projects: [project('a', true, 'https://ada.example/a'), project('b', false, 'javascript:alert(1)'), project('c', true)],
}

const api = useViewTests(() => ({ 'GET /api/portfolio': { body: { data: PORTFOLIO } } }))
const open = () => mountView(PortfolioPreviewView, '/portfolio/preview', '/portfolio/preview')

describe('PortfolioPreviewView', { timeout: 30_000 }, () => {
  it('puts featured projects first and keeps only web links', async () => {
    const { wrapper } = await open()
    expect(wrapper.findAll('[data-featured-project] h4').map((title) => title.text())).toEqual(['Project a', 'Project c'])
    expect(wrapper.findAll('[data-other-project] h4').map((title) => title.text())).toEqual(['Project b'])
    expect(wrapper.text()).toContain('More Projects')
    expect(wrapper.find('a[href="mailto:ada@example.com"]').text()).toBe('Contact Me')
    expect(wrapper.findAll('a').map((link) => link.attributes('href'))).not.toContain('javascript:alert(1)')
    expect(wrapper.findAll('a').filter((link) => link.text() === 'View Project')).toHaveLength(1)
  })

  it('titles the only list "Projects" when nothing is featured, and says so when there are none', async () => {
    api.routes['GET /api/portfolio'] = { body: { data: { ...PORTFOLIO, projects: [project('b', false)] } } }
    const some = await open()
    expect(some.wrapper.find('#portfolio-other-title').text()).toBe('Projects')
    some.wrapper.unmount()
    api.routes['GET /api/portfolio'] = { body: { data: { ...PORTFOLIO, projects: [] } } }
    const none = await open()
    expect(none.wrapper.text()).toContain('No projects to display')
  })
})
