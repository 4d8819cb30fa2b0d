import { afterEach, describe, expect, it } from 'vitest'
import { nextTick } from 'vue'
import ToastContainer from '~/core/shell/ToastContainer.vue'
import { clearToasts, toast } from '~/core/state/toasts'
import { mountWithApp } from '../helpers/mount'

afterEach(() => clearToasts())

describe('ToastContainer', () => {
  it('announces errors assertively, others politely, and dismisses by hand', async () => {
    const wrapper = mountWithApp(ToastContainer)
    toast.error('Failed to save job')
    toast.success('Saved')
    await nextTick()
    const shown = wrapper.findAll('[role="alert"], [role="status"]')
    expect(shown.map((entry) => [entry.attributes('role'), entry.attributes('aria-live')])).toEqual([
      ['alert', 'assertive'],
      ['status', 'polite'],
    ])
    expect(wrapper.get('#toast-container').attributes('aria-label')).toBe('Notifications')
    await wrapper.findAll('button[aria-label="Dismiss notification"]')[0]!.trigger('click')
    expect(wrapper.text()).not.toContain('Failed to save job')
    expect(wrapper.text()).toContain('Saved')
  })
})
