import { describe, expect, it } from 'vitest'
import { normalizeSearchResults, normalizeSuggestions, resultLink, typeLabel } from '~/core/search/search-records'

describe('workspace search records', () => {
  it('keeps records of accepted kinds in the server order', () => {
    const results = normalizeSearchResults({
      results: [
        { type: 'studios', id: 's1', title: 'Studio', relevance: 'high' },
        'junk',
        { type: 'emails', id: 'e', title: 'x' },
        { type: 'jobs', id: 7, subtitle: '  ' },
      ],
    })
    expect(results).toEqual([
      { type: 'studios', id: 's1', title: 'Studio', subtitle: '', snippet: '', relevance: 0 },
      { type: 'jobs', id: '7', title: '', subtitle: '', snippet: '', relevance: 0 },
    ])
    expect(normalizeSearchResults([1])).toEqual([])
  })

  it.each([
    [{ type: 'skills' as const, id: '99' }, '/skills'],
    [{ type: 'portfolio-projects' as const, id: 'p 1' }, '/portfolio?id=p%201'],
    [{ type: 'interview-sessions' as const, id: 's' }, '/interview/session?session=s'],
    [{ type: 'resumes' as const, id: 'r' }, '/resume?id=r'],
    [{ type: 'automation-runs' as const, id: 'a' }, '/automation/runs/a'],
  ])('opens %j at %s', (result, link) => {
    expect(resultLink(result)).toBe(link)
  })

  it('reads suggestions and labels unknown kinds by themselves', () => {
    expect(normalizeSuggestions([{ text: 'unity', type: 'skills' }, 3, { text: ' ' }])).toEqual([
      { text: 'unity', type: 'skills' },
      { text: '', type: '' },
    ])
    expect(normalizeSuggestions({})).toEqual([])
    const translate = (key: string) => (key === 'workspaceSearch.typeLabel.jobs' ? 'Job' : key)
    expect(typeLabel(translate, 'jobs')).toBe('Job')
    expect(typeLabel(translate, 'emails')).toBe('emails')
  })
})
