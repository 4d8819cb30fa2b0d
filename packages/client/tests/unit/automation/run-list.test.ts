import { describe, expect, it } from 'vitest'
import { sortRuns } from '~/views/automation/runs/run-list'
import type { AutomationRun } from '~/views/automation/run-record'

const run = (id: string, status: string, createdAt: unknown) => ({ id, status, createdAt }) as AutomationRun

describe('sortRuns', () => {
  // Stamps arrive as dates from the API client and as text from the event stream.
  it.each([
    ['dates', (iso: string) => new Date(iso)],
    ['texts', (iso: string) => iso],
  ])('puts live runs first, then the newest, with stamps as %s', (_, stamp) => {
    const runs = [
      run('run_a', 'success', stamp('2026-12-01T10:00:00.000Z')),
      run('run_b', 'success', stamp('2026-12-03T10:00:00.000Z')),
      run('run_c', 'running', stamp('2026-11-01T10:00:00.000Z')),
      run('run_d', 'error', stamp('2026-12-02T10:00:00.000Z')),
    ]
    expect(sortRuns(runs).map((entry) => entry.id)).toEqual(['run_c', 'run_d', 'run_b', 'run_a'])
  })
})
