import { describe, expect, it } from 'vitest'
import { resolveRole, roleOptions, startRequest, studioIdForJob, initialSessionConfig } from '~/views/interview/interview-hub'
import { normalizeJob } from '~/views/jobs/job-record'

const job = normalizeJob({ id: 'j1', title: 'Gameplay Programmer', company: 'Acme Games', location: 'Remote', technologies: ['C++'] })!

describe('interview hub', () => {
  it('offers each role once, collapsed, in source order with the default last', () => {
    const options = roleOptions({
      currentRole: '  Technical   Artist ',
      readiness: [
        { title: 'Producer', readinessScore: 40 },
        { title: 'Level Designer', readinessScore: 90 },
      ],
      pathways: [{ title: 'technical artist', matchScore: 99 }],
      jobs: [{ title: 'Producer' }],
    })
    expect(options).toEqual(['Technical Artist', 'Level Designer', 'Producer', 'Game Developer'])
    expect(roleOptions({ readiness: [], pathways: [], jobs: [] })).toEqual(['Game Developer'])
  })

  it.each([
    ['level  designer', ['Producer', 'Level Designer'], 'level designer'],
    ['Writer', ['Producer', 'Level Designer'], 'Producer'],
    ['Writer', [], 'Game Developer'],
  ])('role %j among %j becomes %j', (role, options, resolved) => {
    expect(resolveRole(role, options)).toBe(resolved)
  })

  it.each([
    [[{ id: 's1', name: 'acme' }], 's1'],
    [[{ id: 's2', name: 'Acme Games Studio' }], 's2'],
    [[{ id: 's3', name: 'Other' }], 'job-target'],
  ])('a job at Acme Games starts with the studio of %j', (studios, id) => {
    expect(studioIdForJob(job, studios)).toBe(id)
  })

  it('sends the job as target and voice settings only in voice mode', () => {
    const config = { ...initialSessionConfig(), role: 'Ignored', studioId: 'studio-x' }
    const request = startRequest({ mode: 'job', config, job, studios: [], candidate: { resumeId: 'r1', coverLetterId: undefined }, language: 'fr-FR' })
    expect(request.studioId).toBe('job-target')
    expect(request.config).toMatchObject({
      roleType: 'Gameplay Programmer',
      interviewMode: 'job',
      technologies: ['C++'],
      candidateContext: { resumeId: 'r1' },
      language: 'fr-FR',
      targetJob: { id: 'j1', title: 'Gameplay Programmer', company: 'Acme Games', location: 'Remote' },
    })
    expect(request.config.voiceSettings).toBeUndefined()

    const studio = startRequest({ mode: 'studio', config: { ...config, enableVoiceMode: true }, job: undefined, studios: [], candidate: {}, language: 'en-US' })
    expect(studio.studioId).toBe('studio-x')
    expect(studio.config.voiceSettings).toEqual({ rate: 1, pitch: 1, volume: 1, language: 'en-US' })
    expect(studio.config.targetJob).toBeUndefined()
  })
})
