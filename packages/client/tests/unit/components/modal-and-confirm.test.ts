import { afterEach, describe, expect, it } from 'vitest'
import { nextTick } from 'vue'
import AppModalFrame from '~/core/components/AppModalFrame.vue'
import ConfirmDialog from '~/core/components/ConfirmDialog.vue'
import DeleteConfirmDialog from '~/core/components/DeleteConfirmDialog.vue'
import { trappedFocusTarget } from '~/core/components/focus-trap'
import { useDeleteConfirmation } from '~/core/state/delete-confirmation'
import { mountWithApp } from '../helpers/mount'

afterEach(() => {
  document.body.innerHTML = ''
})

function press(key: string, shiftKey = false): void {
  document.dispatchEvent(new KeyboardEvent('keydown', { key, shiftKey, bubbles: true, cancelable: true }))
}

async function settle(): Promise<void> {
  for (let i = 0; i < 4; i += 1) await nextTick()
}

describe('AppModalFrame focus trap', () => {
  function frame(slot: string) {
    return mountWithApp(AppModalFrame, {
      props: { id: 'm', open: true, titleId: 'm-title', closeAriaLabel: 'Close' },
      slots: { default: slot },
    })
  }

  it('wraps Tab from the last control to the first and Shift+Tab back', async () => {
    const wrapper = frame('<h2 id="m-title">T</h2><input id="a" /><button id="b">B</button>')
    await settle()
    const close = wrapper.get('button[aria-label="Close"]').element as HTMLElement
    expect(document.activeElement).toBe(close)
    const backdrop = wrapper.findAll('button').at(-1)!.element as HTMLElement
    backdrop.focus()
    press('Tab')
    expect(document.activeElement).toBe(close)
    press('Tab', true)
    expect(document.activeElement).toBe(backdrop)
  })

  it('brings focus from outside back to the first control', async () => {
    const outside = document.createElement('button')
    document.body.appendChild(outside)
    const wrapper = frame('<p>text</p>')
    await settle()
    outside.focus()
    press('Tab')
    expect(document.activeElement).toBe(wrapper.get('button[aria-label="Close"]').element)
  })

  it('keeps focus on the dialog when nothing inside can take it', () => {
    const container = document.createElement('div')
    container.innerHTML = '<button disabled>x</button><a>no href</a><span tabindex="-1">y</span>'
    document.body.appendChild(container)
    expect(trappedFocusTarget(container, document.body, false)).toBe(container)
  })

  it('skips hidden and aria-hidden controls', () => {
    const container = document.createElement('div')
    container.innerHTML = '<button id="one">1</button><button aria-hidden="true">2</button><button id="three">3</button>'
    document.body.appendChild(container)
    const rendered = (element: HTMLElement) => element.id !== 'three'
    expect(trappedFocusTarget(container, container.querySelector('#one'), false, rendered)).toBe(container.querySelector('#one'))
  })

  it('emits update:open false then close when closed by Escape', async () => {
    const wrapper = frame('<p>x</p>')
    await settle()
    wrapper.get('dialog').element.dispatchEvent(new Event('cancel', { cancelable: true }))
    expect(wrapper.emitted('update:open')).toEqual([[false]])
    expect(wrapper.emitted('close')).toHaveLength(1)
  })
})

describe('ConfirmDialog', () => {
  function dialog(props: Record<string, unknown> = {}) {
    return mountWithApp(ConfirmDialog, { props: { id: 'c', open: true, title: 'Delete?', message: 'Gone for good', ...props } })
  }

  it('focuses cancel by default and confirm when asked', async () => {
    const plain = dialog()
    await settle()
    expect((document.activeElement as HTMLElement).textContent?.trim()).toBe('Cancel')
    plain.unmount()
    document.body.innerHTML = ''
    dialog({ focusPrimary: true, confirmText: 'Delete' })
    await settle()
    expect((document.activeElement as HTMLElement).textContent?.trim()).toBe('Delete')
  })

  it('confirm and cancel emit their event before closing', async () => {
    const wrapper = dialog({ variant: 'danger' })
    await settle()
    const buttons = wrapper.findAll('.modal-action button')
    expect(buttons[1]!.classes()).toContain('btn-error')
    await buttons[1]!.trigger('click')
    await buttons[0]!.trigger('click')
    expect(Object.keys(wrapper.emitted())).toEqual(expect.arrayContaining(['confirm', 'cancel', 'update:open']))
    expect(wrapper.emitted('update:open')).toEqual([[false], [false]])
  })

  it('emits no cancel when closed with Escape', async () => {
    const wrapper = dialog()
    await settle()
    wrapper.get('dialog').element.dispatchEvent(new Event('cancel', { cancelable: true }))
    expect(wrapper.emitted('cancel')).toBeUndefined()
    expect(wrapper.emitted('update:open')).toEqual([[false]])
  })
})

describe('DeleteConfirmDialog', () => {
  it('opens on a request with its group texts, keeps the item until confirmed and forgets it on cancel', async () => {
    const deletion = useDeleteConfirmation<string>()
    const seenOnConfirm: (string | undefined)[] = []
    const wrapper = mountWithApp(DeleteConfirmDialog, {
      props: { id: 'd', deletion, textKey: 'skillsPage.deleteDialog', onConfirm: () => seenOnConfirm.push(deletion.pendingDeleteId.value) },
    })
    deletion.requestDelete('m1')
    await settle()
    expect(wrapper.get('#d-title').text()).toBe('Delete mapping')
    expect((document.activeElement as HTMLElement).textContent?.trim()).toBe('Delete')
    const [cancel, confirm] = wrapper.findAll('.modal-action button')
    await confirm!.trigger('click')
    expect(seenOnConfirm).toEqual(['m1'])
    expect(deletion.showDeleteDialog.value).toBe(false)
    deletion.requestDelete('m2')
    await settle()
    await cancel!.trigger('click')
    expect([deletion.showDeleteDialog.value, deletion.pendingDeleteId.value]).toEqual([false, undefined])
  })
})
