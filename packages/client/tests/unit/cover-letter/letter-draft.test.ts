import { mount } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent } from 'vue'
import { filterLetters, letterPreview } from '~/views/cover-letter/cover-letter-list'
import { normalizeGeneration, sectionsToText, textToSections, type CoverLetterRecord } from '~/views/cover-letter/cover-letter-record'
import { AUTOSAVE_DELAY_MS, useLetterDraft } from '~/views/cover-letter/letter-draft'

function mountDraft(save: () => Promise<void>) {
  let draft!: ReturnType<typeof useLetterDraft>
  const wrapper = mount(
    defineComponent({
      setup() {
        draft = useLetterDraft(save)
        return () => null
      },
    }),
  )
  return { wrapper, draft }
}

describe('cover-letter draft', () => {
  beforeEach(() => vi.useFakeTimers())
  afterEach(() => vi.useRealTimers())

  it('is dirty only while the fingerprint differs from the saved one', () => {
    const { draft } = mountDraft(async () => {})
    draft.apply({ company: 'Riot', position: 'Engineer', template: 'professional', text: 'Hello' })
    draft.form.text = 'Hello  '
    expect(draft.isDirty.value).toBe(false)
    draft.form.template = 'gaming'
    expect(draft.isDirty.value).toBe(true)
  })

  it('saves once 1.2 s after the last edit, and not at all after unmount', async () => {
    const save = vi.fn(async () => {})
    const { wrapper, draft } = mountDraft(save)
    draft.form.text = 'First words'
    draft.scheduleAutosave()
    vi.advanceTimersByTime(AUTOSAVE_DELAY_MS - 100)
    draft.scheduleAutosave()
    vi.advanceTimersByTime(AUTOSAVE_DELAY_MS - 100)
    expect(save).not.toHaveBeenCalled()
    vi.advanceTimersByTime(100)
    expect(save).toHaveBeenCalledTimes(1)

    draft.scheduleAutosave()
    wrapper.unmount()
    vi.advanceTimersByTime(AUTOSAVE_DELAY_MS)
    expect(save).toHaveBeenCalledTimes(1)
  })
})

describe('cover-letter text and list', () => {
  it.each([
    ['One paragraph', { body: 'One paragraph' }],
    ['A\n\nB\n\n\nC', { introduction: 'A', body: 'B', conclusion: 'C' }],
    ['A\n\nB\n\nC\n\nD\n\nE', { introduction: 'A', body: 'B\n\nC\n\nD', conclusion: 'E' }],
  ])('%j saves as %o', (text, sections) => {
    expect(textToSections(text)).toEqual(sections)
  })

  it('shows known sections in order, then the others', () => {
    expect(sectionsToText({ signature: 'Ada', ps: 'P.S.', opening: 'Dear team,' })).toBe('Dear team,\n\nAda\n\nP.S.')
  })

  const letter = (id: string, createdAt: string | undefined, body: string): CoverLetterRecord => ({ id, company: 'Riot', position: 'Engineer', template: 'professional', content: { body }, createdAt })

  it('sorts newest first with undated letters last, and cuts previews at 150 characters', () => {
    const letters = [letter('a', '2026-01-01T00:00:00Z', 'x'), letter('b', undefined, 'y'), letter('c', '2026-03-01T00:00:00Z', 'z'.repeat(151))]
    expect(filterLetters(letters, { query: '', template: 'all', sort: 'newest' }).map((item) => item.id)).toEqual(['c', 'a', 'b'])
    expect(filterLetters(letters, { query: 'Y', template: 'all', sort: 'oldest' }).map((item) => item.id)).toEqual(['b'])
    expect(letterPreview(letters[2]!)).toBe(`${'z'.repeat(150)}…`)
  })
})

describe('generation answers', () => {
  const content = { introduction: 'I am writing about the role.', body: 'Six years of combat.', conclusion: 'Thank you.' }
  it.each([
    ['a saved generation keeps the stored letter beside its sections', { content, coverLetter: { id: 'c1', company: 'Lumen', position: 'Engineer', content } }, 'c1', true],
    ['a draft alone has sections and no letter', { content }, undefined, true],
    ['a stored letter alone', { coverLetter: { id: 'c2', company: 'Lumen', position: 'Engineer', content } }, 'c2', false],
  ])('%s', (_name, answer, id, hasSections) => {
    const result = normalizeGeneration(answer)
    expect(result?.coverLetter?.id).toBe(id)
    expect(result?.content !== undefined).toBe(hasSections)
  })

  it('gives nothing for an answer without sections or letter', () => {
    expect(normalizeGeneration({ message: 'ok' })).toBeUndefined()
  })
})
