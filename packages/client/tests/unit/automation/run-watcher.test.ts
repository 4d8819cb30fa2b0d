import { beforeEach, describe, expect, it } from 'vitest'
import { createApiClient } from '~/core/api/api-client'
import { setApiClient } from '~/core/api/client-instance'
import { effectScope } from 'vue'
import { useRunWatcher } from '~/views/automation/run-watcher'
import { installFakeApi, useEnglish, type FakeApi } from '../helpers/fake-api'
import { FakeSocket, installFakeSockets, socketNumber, progress, result } from './fake-sockets'

const RUN = 'run_watched01'
let api: FakeApi

function run(status: string, extra: Record<string, unknown> = {}) {
  return { id: RUN, type: 'job_apply', status, progress: 0, currentStep: 0, totalSteps: 3, updatedAt: '2030-01-01T00:00:00Z', ...extra }
}

beforeEach(async () => {
  await useEnglish()
  installFakeSockets()
  api = installFakeApi({
    'GET /api/automation/runs/run_watched01': { body: run('running') },
    'POST /api/auth/ws-ticket': { body: { ticket: 'ticket-1' } },
  })
})

function started() {
  const scope = effectScope()
  const watcher = scope.run(() => useRunWatcher(() => 'Unable to load run detail'))!
  return { watcher, scope }
}

describe('run watcher', () => {
  it('applies events only in increasing sequence and finishes on the result', async () => {
    const { watcher } = started()
    await watcher.start(RUN)
    const socket = await socketNumber(0)
    expect(socket.sent).toEqual([{ type: 'subscribe', runId: RUN }])
    socket.frame(progress(RUN, 3, { step: 1, totalSteps: 3 }))
    socket.frame(progress(RUN, 5, { step: 2, totalSteps: 3 }))
    socket.frame(progress(RUN, 4, { step: 3, totalSteps: 3 })) // stale: dropped
    socket.frame(progress(RUN, 5, { step: 3, totalSteps: 3 })) // duplicate: dropped
    socket.frame(progress('run_someone_else', 9)) // another run
    socket.frame('{"not":"an event"}')
    expect(watcher.events.map((event) => event.sequence)).toEqual([3, 5])
    expect(watcher.run?.progress).toBe(67)
    expect(watcher.state).toBe('loading')

    socket.frame(progress(RUN, 6, { status: 'success' }))
    expect(watcher.run?.status).toBe('running') // only the result finishes a run
    socket.frame(result(RUN, 7))
    expect(watcher.run?.status).toBe('success')
    expect(watcher.run?.progress).toBe(100)
    expect([watcher.run?.currentStep, watcher.run?.totalSteps]).toEqual([0, 0])
    expect(watcher.state).toBe('success')
    expect(watcher.isStreaming).toBe(false)
    expect(socket.sent).toContainEqual({ type: 'unsubscribe', runId: RUN })
    expect(socket.closed).toBe(true)
  })

  it('a progress event reporting an error ends the stream', async () => {
    const { watcher } = started()
    await watcher.start(RUN)
    const socket = await socketNumber(0)
    socket.frame(progress(RUN, 1, { status: 'error' }))
    expect(watcher.state).toBe('errorNonRetryable')
    expect(watcher.run?.status).toBe('error')
    expect(socket.closed).toBe(true)
  })

  it('a running run never falls back to pending', async () => {
    const { watcher } = started()
    await watcher.start(RUN)
    const socket = await socketNumber(0)
    socket.frame(progress(RUN, 1, { status: 'pending' }))
    expect(watcher.run?.status).toBe('running')
  })

  it('opens no stream for a run that has ended, and reads load failures by status', async () => {
    api.routes['GET /api/automation/runs/run_watched01'] = { body: run('success') }
    const { watcher } = started()
    await watcher.start(RUN)
    expect(watcher.state).toBe('success')
    expect(api.sent).not.toContain('POST /api/auth/ws-ticket')

    const cases: [number, string][] = [
      [401, 'unauthorized'],
      [404, 'errorNonRetryable'],
      [429, 'errorRetryable'],
      [502, 'errorRetryable'],
    ]
    for (const [status, state] of cases) {
      api.routes['GET /api/automation/runs/run_watched01'] = { status, body: { message: `No run (${status})` } }
      await watcher.start(RUN)
      expect(watcher.state, String(status)).toBe(state)
      expect(watcher.run).toBeUndefined()
      expect(watcher.streamError).toEqual({ message: `No run (${status})`, statusCode: status })
    }
    await watcher.start('   ')
    expect(watcher.state).toBe('empty')
  })

  it('a second start drops the first run even when its answer comes later', async () => {
    let releaseFirst: () => void = () => undefined
    const gate = new Promise<void>((resolve) => (releaseFirst = resolve))
    setApiClient(
      createApiClient({
        origin: 'http://127.0.0.1:3000',
        apiKey: () => 'k',
        onUnauthorized: () => undefined,
        fetch: async (input) => {
          const path = new URL(String(input)).pathname
          if (path.endsWith('run_first001')) {
            await gate
            return Response.json(run('running', { id: 'run_first001' }))
          }
          return Response.json(run('success', { id: 'run_second01' }))
        },
      }),
    )
    const { watcher } = started()
    const first = watcher.start('run_first001')
    await watcher.start('run_second01')
    releaseFirst()
    await first
    expect(watcher.run?.id).toBe('run_second01')
    expect(watcher.state).toBe('success')
    expect(FakeSocket.all).toHaveLength(0)
  })

  it('cancel ends the subscription and leaves loading for idle; the owner going away does too', async () => {
    const { watcher, scope } = started()
    await watcher.start(RUN)
    const socket = await socketNumber(0)
    watcher.cancel()
    expect(watcher.state).toBe('idle')
    expect(socket.closed).toBe(true)
    socket.frame(progress(RUN, 1))
    expect(watcher.events).toHaveLength(0)

    await watcher.retry()
    const again = await socketNumber(1)
    scope.stop()
    expect(again.closed).toBe(true)
    expect(FakeSocket.all).toHaveLength(2)
  })
})

