import { beforeAll, beforeEach, describe, expect, it } from 'vitest'
import { clearSharedState } from '~/core/state/shared-state'
import { awardPipelineXp, completeChallenge, fetchChallenges, fetchProgress, useGamificationStore } from '~/views/gamification/gamification-store'
import { installFakeApi, useEnglish, type FakeApi } from '../helpers/fake-api'

let api: FakeApi
let awardStatus = 200
let awardAnswer: unknown = { data: { reason: 'pipeline_job_search', awarded: true, amount: 15, xp: 15 } }

beforeAll(useEnglish)
beforeEach(() => {
  clearSharedState()
  awardStatus = 200
  awardAnswer = { data: { reason: 'pipeline_job_search', awarded: true, amount: 15, xp: 15 } }
  api = installFakeApi({
    'GET /api/gamification/progress': { body: { data: { xp: 15, level: 1 } } },
    'POST /api/gamification/award-xp': () => ({ status: awardStatus, body: awardStatus === 200 ? awardAnswer : { message: 'down' } }),
    'GET /api/gamification/challenges': { body: { data: { challenges: [] } } },
    'POST /api/gamification/challenges/c%201/complete': { body: { data: { completed: true } } },
  })
})

describe('pipeline awards', () => {
  it('asks once per session, then answers without a call', async () => {
    expect(await awardPipelineXp('jobSearch')).toEqual({ awarded: true, reason: 'pipeline_job_search', amount: 15 })
    expect(await awardPipelineXp('jobSearch')).toEqual({ awarded: false })
    expect(api.sent.filter((call) => call.startsWith('POST'))).toEqual(['POST /api/gamification/award-xp'])
    expect(api.bodies[0]).toEqual({ amount: 15, reason: 'pipeline_job_search' })
    expect(useGamificationStore().progress.value?.xp).toBe(15)
  })

  it('asks again in a new session (the granted reasons are not kept)', async () => {
    await awardPipelineXp('resumeSave')
    clearSharedState()
    expect((await awardPipelineXp('resumeSave')).awarded).toBe(true)
  })

  it('does not remember a failed award, so the next attempt asks again', async () => {
    awardStatus = 503
    expect(await awardPipelineXp('jobSearch')).toEqual({ awarded: false })
    awardStatus = 200
    expect((await awardPipelineXp('jobSearch')).awarded).toBe(true)
    expect(api.sent.filter((call) => call.startsWith('POST'))).toHaveLength(2)
  })

  // The server grants each pipeline reason once a day; what it declined was not granted.
  it.each([
    ['declined for today', { data: { reason: 'pipeline_job_search', awarded: false, amount: 0, xp: 15, message: 'Already awarded today' } }],
    ['an answer that does not say', { data: { xp: 15 } }],
  ])('reports nothing granted and keeps asking when the server answers %s', async (_case, answer) => {
    awardAnswer = answer
    expect(await awardPipelineXp('jobSearch')).toEqual({ awarded: false })
    expect(await awardPipelineXp('jobSearch')).toEqual({ awarded: false })
    expect(api.sent.filter((call) => call.startsWith('POST'))).toHaveLength(2)
    expect(useGamificationStore().progress.value?.xp).toBe(15)
  })

  it('sends one request when two searches ask at the same time', async () => {
    const outcomes = await Promise.all([awardPipelineXp('scraperJobs'), awardPipelineXp('scraperJobs')])
    expect(outcomes.map((outcome) => outcome.awarded).sort()).toEqual([false, true])
    expect(api.sent.filter((call) => call.startsWith('POST'))).toHaveLength(1)
  })
})

describe('gamification store', () => {
  it('re-reads challenges, then progress, after completing one (the id is one path segment)', async () => {
    await completeChallenge('c 1')
    expect(api.sent).toEqual(['POST /api/gamification/challenges/c%201/complete', 'GET /api/gamification/challenges', 'GET /api/gamification/progress'])
  })

  it.each([
    ['fetch progress', () => fetchProgress(), 'GET /api/gamification/progress', 'Failed to fetch progress'],
    ['fetch challenges', () => fetchChallenges(), 'GET /api/gamification/challenges', 'Failed to fetch challenges'],
    ['complete', () => completeChallenge('c 1'), 'POST /api/gamification/challenges/c%201/complete', 'Failed to complete challenge'],
  ])('%s fails with its own text on an error answer', async (_name, run, route, message) => {
    api.routes[route] = { status: 409, body: { message: 'Challenge is not claimable' } }
    await expect(run()).rejects.toThrow(message)
    expect(useGamificationStore().loading.value).toBe(false)
  })

  it('fails on an answer outside the data envelope', async () => {
    api.routes['GET /api/gamification/progress'] = { body: { xp: 15 } }
    await expect(fetchProgress()).rejects.toThrow('Failed to fetch progress')
  })

  it('keeps the last progress when the answer is not a record', async () => {
    await fetchProgress()
    api.routes['GET /api/gamification/progress'] = { body: { data: [1, 2] } }
    expect((await fetchProgress())?.xp).toBe(15)
  })
})
