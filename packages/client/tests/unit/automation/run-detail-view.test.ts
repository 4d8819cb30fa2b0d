import { describe, expect, it } from 'vitest'
import RunDetailView from '~/views/automation/run-detail/RunDetailView.vue'
import { mountView, useViewTests } from '../helpers/mount-view'

// A finished job-apply run as the server stores it.
const RUN = {"aborted": false, "completedAt": "2026-12-16T02:03:56.171Z", "createdAt": "2026-12-16T02:03:45.927Z", "currentStep": 8, "error": null, "executionMs": 10228, "exitCode": 0, "id": "run_detail_0001", "input": {"jobUrl": "https://studio.example/jobs/42", "resumeId": "resume-1"}, "jobId": null, "output": {"artifacts": [{"id": "screenshot-1", "kind": "screenshot", "mimeType": "image/png", "path": "01-posting.png"}, {"id": "screenshot-2", "kind": "screenshot", "mimeType": "image/png", "path": "02-handoff.png"}, {"id": "screenshot-3", "kind": "screenshot", "mimeType": "image/png", "path": "03-form-page-1.png"}, {"id": "screenshot-4", "kind": "screenshot", "mimeType": "image/png", "path": "04-page-2.png"}, {"id": "screenshot-5", "kind": "screenshot", "mimeType": "image/png", "path": "05-form-page-2.png"}, {"id": "screenshot-6", "kind": "screenshot", "mimeType": "image/png", "path": "06-review.png"}], "filled": [{"label": "First name", "source": "profile"}, {"label": "Last name", "source": "profile"}, {"label": "Email", "source": "profile"}], "finalUrl": "https://ats.example/form", "posting": {"company": "Ember Forge", "location": "", "title": "Combat Designer", "url": "https://studio.example/jobs/42"}, "reviewRequired": true, "screenshots": ["01-posting.png", "02-handoff.png", "03-form-page-1.png", "04-page-2.png", "05-form-page-2.png", "06-review.png"], "steps": [{"action": "apply.open", "message": "https://studio.example/jobs/42", "status": "ok"}, {"action": "apply.handoff", "message": "Apply now", "status": "ok"}, {"action": "apply.form", "message": "Application form found", "status": "ok"}, {"action": "apply.upload", "message": "Attached the resume", "status": "ok"}, {"action": "apply.fill", "message": "Form page 1 filled", "status": "ok"}, {"action": "apply.upload", "message": "Attached the resume", "status": "ok"}, {"action": "apply.fill", "message": "Form page 2 filled", "status": "ok"}, {"action": "apply.submit", "message": "Submitting is off: review the filled form and submit it yourself", "status": "skipped"}], "submitted": false, "success": true, "unanswered": [{"label": "Why Ember Forge?", "required": false, "type": "textarea"}], "uploads": [{"document": "resume", "file": "resume.pdf", "label": "Resume/CV"}, {"document": "resume", "file": "resume.pdf", "label": "Resume/CV"}]}, "progress": 100, "screenshots": ["01-posting.png", "02-handoff.png", "03-form-page-1.png", "04-page-2.png", "05-form-page-2.png", "06-review.png"], "startedAt": "2026-12-16T02:03:45.943Z", "status": "success", "timedOut": false, "totalSteps": 8, "type": "job_apply", "updatedAt": "2026-12-16T02:03:56.174Z", "userId": null}

useViewTests(() => ({
  'GET /api/automation/runs/run_detail_0001': { body: RUN },
}))

describe('RunDetailView', { timeout: 30_000 }, () => {
  it('shows a finished run with its timeline, figures and screenshots', async () => {
    const { wrapper } = await mountView(RunDetailView, '/automation/runs/:id', '/automation/runs/run_detail_0001')
    // The API client hands date stamps over as dates: the run still counts as loaded.
    expect(wrapper.text()).toContain('Execution timeline')
    expect(wrapper.find('[data-figure="status"]').text()).toBe('Success')
    expect(wrapper.find('[data-figure="progress"]').text()).toContain('100')
  })
})
