import { describe, expect, it } from 'vitest'
import { keptTranslate } from '~/core/i18n/kept-translations'

/** A catalog per language whose lookups are counted; a missing key reads as itself, as in vue-i18n. */
function counted(catalogs: Record<string, Record<string, string>>) {
  const state = { locale: 'en-US', calls: 0 }
  const t = (key: string, named?: Record<string, unknown>) => {
    state.calls += 1
    const message = catalogs[state.locale]?.[key]
    return message === undefined ? key : message.replace('{title}', String(named?.title ?? ''))
  }
  return { state, t }
}

describe('keptTranslate', () => {
  it('makes each text once per language and values, and again after a change of language', () => {
    const { state, t } = counted({ 'en-US': { view: 'View', aria: 'View {title}' }, 'fr-FR': { view: 'Voir', aria: 'Voir {title}' } })
    const kept = keptTranslate(t, () => state.locale)
    for (let round = 0; round < 3; round += 1) {
      expect(kept('view')).toBe('View')
      expect(kept('aria', { title: 'Gameplay' })).toBe('View Gameplay')
      expect(kept('aria', { title: 'Audio' })).toBe('View Audio')
    }
    expect(state.calls).toBe(3)

    state.locale = 'fr-FR'
    expect(kept('view')).toBe('Voir')
    expect(kept('aria', { title: 'Audio' })).toBe('Voir Audio')
    expect(state.calls).toBe(5)
  })

  it('keeps a plural form apart from another count', () => {
    let calls = 0
    const t = (_key: string, named?: Record<string, unknown>, plural?: number) => {
      calls += 1
      return plural === 1 ? `${named?.count} filter` : `${named?.count} filters`
    }
    const kept = keptTranslate(t, () => 'en-US')
    expect(kept('active', { count: '1' }, 1)).toBe('1 filter')
    expect(kept('active', { count: '1' }, 2)).toBe('1 filters')
    expect(kept('active', { count: '1' }, 1)).toBe('1 filter')
    expect(calls).toBe(2)
  })

  it('keeps no key without a message, so the message shows once its catalog part is loaded', () => {
    const catalogs: Record<string, Record<string, string>> = { 'en-US': {} }
    const { state, t } = counted(catalogs)
    const kept = keptTranslate(t, () => state.locale)
    expect(kept('jobsPage.card.view')).toBe('jobsPage.card.view')
    catalogs['en-US']!['jobsPage.card.view'] = 'View'
    expect(kept('jobsPage.card.view')).toBe('View')
  })

  it('starts afresh when full instead of growing without end', () => {
    const { state, t } = counted({ 'en-US': { a: 'A', b: 'B', c: 'C' } })
    const kept = keptTranslate(t, () => state.locale, 2)
    for (const key of ['a', 'b', 'c', 'a']) kept(key)
    expect(state.calls).toBe(4)
    expect(kept('a')).toBe('A')
    expect(state.calls).toBe(4)
  })
})
