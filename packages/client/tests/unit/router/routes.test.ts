import { describe, expect, it } from 'vitest'
import { createMemoryHistory, createRouter } from 'vue-router'
import { NOT_FOUND_ROUTE, notFoundRoute, routes } from '~/core/router/routes'

const NAMES = [
  'index', 'setup', 'jobs', 'jobs-id', 'studios', 'studios-id', 'studios-analytics', 'resume', 'resume-build', 'resume-preview',
  'cover-letter', 'cover-letter-id', 'portfolio', 'portfolio-preview', 'skills', 'skills-pathways', 'gamification', 'ai', 'ai-chat',
  'ai-dashboard', 'interview', 'interview-session', 'interview-history', 'automation', 'automation-job-apply', 'automation-email',
  'automation-scraper', 'automation-runs', 'automation-runs-id', 'settings', 'docs-api',
]

function router() {
  return createRouter({ history: createMemoryHistory(), routes: [...routes, notFoundRoute] })
}

describe('route table', () => {
  it('has the 31 named routes, every one but /setup behind the gate', () => {
    expect(routes.map((route) => route.name).sort()).toEqual([...NAMES].sort())
    expect(routes.filter((route) => !route.meta?.requiresAuth).map((route) => route.name)).toEqual(['setup'])
    expect(routes.find((route) => route.name === 'setup')?.meta?.layout).toBe('auth-shell')
  })

  it.each([
    ['/studios/analytics', 'studios-analytics'],
    ['/studios/42', 'studios-id'],
    ['/automation/runs/r1', 'automation-runs-id'],
    ['/docs/api', 'docs-api'],
    ['/nowhere', NOT_FOUND_ROUTE],
  ])('%s resolves to %s', (path, name) => {
    expect(router().resolve(path).name).toBe(name)
  })

  it('sends /ai to /ai/chat', async () => {
    const app = router()
    await app.push('/ai')
    expect(app.currentRoute.value.fullPath).toBe('/ai/chat')
  })
})
