import { describe, expect, it } from 'vitest'
import { analyticsFigures, normalizeStudioAnalytics } from '~/views/studios/studio-analytics'
import { distinctValues, filterStudios } from '~/views/studios/studio-filters'
import { studioInitial, studioSizeLabel, studioTypeLabel } from '~/views/studios/studio-labels'
import { normalizeStudio, normalizeStudios } from '~/views/studios/studio-record'
import { englishTranslate } from '../helpers/mount'

describe('studio record', () => {
  it('drops a studio without a name and fills the defaults', () => {
    expect(normalizeStudios([{ id: 's1', name: ' ' }, { id: 's2', name: 'Lumen', culture: 'fun', category: 'Garage', founded: '1999' }])).toEqual([
      { id: 's2', name: 'Lumen', location: '', size: '', type: '', games: [], technologies: [], commonRoles: [], benefits: [], culture: { values: [], workStyle: '' } },
    ])
  })

  it('keeps the culture record and known category', () => {
    const studio = normalizeStudio({ id: 's', name: 'N', category: 'Indie', remoteWork: true, culture: { values: ['Craft', 1], environment: 'Studio floor' } })
    expect(studio).toMatchObject({ category: 'Indie', remoteWork: true, culture: { values: ['Craft'], workStyle: '', environment: 'Studio floor' } })
  })
})

describe('studio labels', () => {
  const t = englishTranslate()
  it.each([
    [studioTypeLabel, '', 'Unknown type'],
    [studioTypeLabel, 'AI/Tech', 'AI/Tech'],
    [studioTypeLabel, ' Co-op ', 'Co-op'],
    [studioSizeLabel, '', 'Unknown size'],
    [studioSizeLabel, '500+', '500+ employees'],
    [studioSizeLabel, 'N/A', 'Not available'],
    [studioSizeLabel, '10-49', '10-49'],
  ])('labels %#', (label, value, text) => {
    expect(label(t, value)).toBe(text)
  })

  it.each([
    ['  lumen', 'L'],
    ['', '?'],
    [undefined, '?'],
  ])('%j has the initial %s', (name, initial) => {
    expect(studioInitial(name)).toBe(initial)
  })
})

describe('studio filtering', () => {
  const studios = normalizeStudios([
    { id: '1', name: 'Lumen', description: 'Cozy sims', location: 'Lyon', type: 'Indie', size: '50-199', remoteWork: true },
    { id: '2', name: 'Forge', location: 'Berlin', type: 'AAA', size: '1000+' },
    { id: '3', name: 'Aurora', location: 'Oslo', type: 'Indie', size: '' },
  ])
  const ids = (filters: object) => filterStudios(studios, { query: '', type: '', size: '', remoteWork: false, ...filters }).map((s) => s.id)

  it.each<[object, string[]]>([
    [{}, ['1', '2', '3']],
    [{ query: '  COZY ' }, ['1']],
    [{ query: 'berlin' }, ['2']],
    [{ type: 'Indie' }, ['1', '3']],
    [{ size: '1000+' }, ['2']],
    [{ remoteWork: true }, ['1']],
  ])('%j keeps %j', (filters, expected) => {
    expect(ids(filters)).toEqual(expected)
  })

  it('offers the distinct non-blank values, sorted', () => {
    expect(distinctValues(studios, 'type')).toEqual(['AAA', 'Indie'])
    expect(distinctValues(studios, 'size')).toEqual(['1000+', '50-199'])
  })
})

describe('studio analytics', () => {
  it('shows 0 % and bars of maximum 1 for an empty dataset', () => {
    const figures = analyticsFigures(normalizeStudioAnalytics({})!)
    expect(figures).toMatchObject({ total: 0, remotePercent: 0, indie: 0, indiePercent: 0, onSiteOnly: 0, barMax: 1, technologyMax: 1 })
  })

  it('drops non-numeric counts and nameless technologies', () => {
    const analytics = normalizeStudioAnalytics({
      totalStudios: 8,
      remoteWorkStudios: 3,
      byType: { AAA: 5, Indie: '3' },
      bySize: { '50-199': 2 },
      topTechnologies: [{ name: 'Unreal', count: 6 }, { name: ' ', count: 9 }, { name: 'Unity' }],
    })!
    expect(analytics.byType).toEqual({ AAA: 5 })
    expect(analytics.topTechnologies).toEqual([{ name: 'Unreal', count: 6 }, { name: 'Unity', count: 0 }])
    expect(analyticsFigures(analytics)).toMatchObject({ remotePercent: 38, indie: 0, onSiteOnly: 5, barMax: 8, technologyMax: 6 })
    expect(normalizeStudioAnalytics([])).toBeUndefined()
  })
})
