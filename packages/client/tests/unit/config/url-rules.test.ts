import { describe, expect, it } from 'vitest'
import { derivedApiPaths, API_ROUTES, API_ROUTE_GROUPS } from '~/core/config/api-routes'
import { buildWebSocketUrl, joinApiUrl, resolveApiOrigin, resolveBaseUrl, toSameOriginApiPath } from '~/core/config/url-rules'
import { viewLinks, VIEW_PATHS } from '~/core/config/view-paths'

const PAGE = 'http://127.0.0.1:3001/setup'

describe('resolveApiOrigin', () => {
  it.each([
    ['http://127.0.0.1:3000', 'http://127.0.0.1:3000'],
    ['http://127.0.0.1:3000/', 'http://127.0.0.1:3000'],
    ['http://127.0.0.1:3000/api', 'http://127.0.0.1:3000'],
    ['http://127.0.0.1:3000/api/', 'http://127.0.0.1:3000'],
    ['http://127.0.0.1:8080/prefix/api', 'http://127.0.0.1:8080/prefix'],
    ['http://127.0.0.1:8080/API', 'http://127.0.0.1:8080/API'],
    ['/', 'http://127.0.0.1:3001'],
    ['api', 'http://127.0.0.1:3001'],
    ['HTTP://127.0.0.1:3000/api', 'http://127.0.0.1:3000'],
  ])('%s gives %s', (base, origin) => {
    expect(resolveApiOrigin(base, PAGE)).toBe(origin)
  })

  it('never produces /api/api for a route path', () => {
    for (const base of ['http://127.0.0.1:3000/api', 'http://127.0.0.1:3000/api/']) {
      expect(resolveApiOrigin(base, PAGE) + API_ROUTES.authStatus).toBe('http://127.0.0.1:3000/api/auth/status')
    }
  })
})

describe('joinApiUrl and toSameOriginApiPath', () => {
  it.each([
    ['http://127.0.0.1:3000/api', '/api/resumes/7/export', 'http://127.0.0.1:3000/api/resumes/7/export'],
    ['http://127.0.0.1:3000', 'api/health', 'http://127.0.0.1:3000/api/health'],
    ['http://127.0.0.1:3000/', '/api/health', 'http://127.0.0.1:3000/api/health'],
    ['/', '/api/health', 'http://127.0.0.1:3001/api/health'],
  ])('joins %s and %s', (base, path, url) => {
    expect(joinApiUrl(base, PAGE, path)).toBe(url)
  })

  it.each([
    ['http://127.0.0.1:3000/api/resumes/7/export?format=pdf#x', '/api/resumes/7/export?format=pdf'],
    ['http://127.0.0.1:3000/api', '/api'],
    ['http://127.0.0.1:3000/docs/api', 'http://127.0.0.1:3000/docs/api'],
    ['http://127.0.0.1:3000/apis', 'http://127.0.0.1:3000/apis'],
    ['http://[bad', 'http://[bad'],
  ])('rewrites %s to %s', (url, expected) => {
    expect(toSameOriginApiPath(url, PAGE)).toBe(expected)
  })
})

describe('buildWebSocketUrl', () => {
  it.each([
    ['ws://127.0.0.1:3000', 'http://127.0.0.1:3001/', 'ws://127.0.0.1:3000/api/ws/chat'],
    ['http://127.0.0.1:3000/', 'https://app.local/', 'wss://127.0.0.1:3000/api/ws/chat'],
    ['http://127.0.0.1:3000', 'http://127.0.0.1:3001/', 'ws://127.0.0.1:3000/api/ws/chat'],
    ['/', 'korvane://localhost/setup', 'korvane://localhost/api/ws/chat'],
    ['/', 'https://app.local/jobs', 'wss://app.local/api/ws/chat'],
  ])('%s on %s', (base, page, url) => {
    expect(buildWebSocketUrl(base, page, '/api/ws/chat')).toBe(url)
  })

  it('adds the leading slash of a path', () => {
    expect(buildWebSocketUrl('ws://127.0.0.1:3000/', PAGE, 'api/ws/automation')).toBe('ws://127.0.0.1:3000/api/ws/automation')
  })
})

describe('tables and link builders', () => {
  it('names 86 API paths in 19 groups, each under /api', () => {
    const names = Object.values(API_ROUTE_GROUPS).flatMap((group) => Object.keys(group))
    expect(names).toHaveLength(86)
    expect(new Set(names).size).toBe(86)
    expect(Object.values(API_ROUTES).every((path) => path.startsWith('/api'))).toBe(true)
  })

  it('has 27 view paths', () => {
    expect(Object.keys(VIEW_PATHS)).toHaveLength(27)
  })

  it.each([
    [viewLinks.jobDetail(' a b '), '/jobs/a%20b'],
    [viewLinks.settingsSection('aiProviders'), '/settings?section=aiProviders'],
    [viewLinks.interviewSession('s/1'), '/interview/session?session=s%2F1'],
    [viewLinks.resumePreview('7'), '/resume/preview?id=7'],
    [viewLinks.automationRunDetail('r 1'), '/automation/runs/r%201'],
    [derivedApiPaths.resumeExport(' 7 '), '/api/resumes/7/export'],
    [derivedApiPaths.automationScreenshot(' run/1 ', 'shot 1.png'), '/api/automation/screenshots/run%2F1/shot 1.png'],
  ])('%s', (link, expected) => {
    expect(link).toBe(expected)
  })

  it('resolves relative bases against the page and drops one trailing slash', () => {
    expect(resolveBaseUrl('api/', PAGE)).toBe('http://127.0.0.1:3001/api')
    expect(resolveBaseUrl('https://x.test//', PAGE)).toBe('https://x.test/')
  })
})
