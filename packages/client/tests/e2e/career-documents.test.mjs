import assert from 'node:assert/strict'
import { mkdir } from 'node:fs/promises'
import { join, resolve } from 'node:path'
import { after, before, describe, it } from 'node:test'
import { runSetupFlow } from './flows/setup-flow.mjs'
import { seriousViolations } from './support/accessibility.mjs'
import { launchBrowser } from './support/browser.mjs'
import { greenhousePostings, startFakeJobBoard } from './support/fake-job-board.mjs'
import { startStack } from './support/stack.mjs'
import { callApi, configureJobBoards, pageApiKey } from './support/workspace-api.mjs'

const SHOTS = resolve(import.meta.dirname, '../../test-results/career-documents')

const LETTER = {
  content: {
    introduction: 'I am writing to apply for the gameplay role on your combat team.',
    body: 'For six years I have built melee combat and enemy AI in Unreal Engine for shipped games.',
    conclusion: 'I would be glad to show how I can help your team ship its next title.',
  },
}

const QUESTIONS = {
  questions: [
    { question: 'Which games have you shipped, and what did you build on them?', category: 'Experience' },
    { question: 'Which engines and languages do you use every day?', category: 'Skills' },
    { question: 'What are you proudest of in your last role?', category: 'Achievements' },
  ],
}

const SYNTHESIZED = {
  name: 'Combat Designer Resume',
  summary: 'Combat designer who shipped two action games in Unreal Engine.',
  skills: { technical: ['Unreal Engine', 'C++'], soft: [], gaming: [] },
  gamingExperience: { shippedTitles: 'Ember Saga; Tide Runner' },
}

// The local model of the run: builder questions and a resume from the answers, a letter when
// asked for one, a score per job when asked to match.
function reply(_lastUserMessage, body) {
  const text = (body.messages ?? []).map((message) => message.content).join('\n')
  if (text.includes('Write 5 to 8 questions')) return JSON.stringify(QUESTIONS)
  if (text.includes('Write the resume from these answers')) return JSON.stringify(SYNTHESIZED)
  if (text.includes('"matches"')) {
    const jobs = JSON.parse(text.slice(text.lastIndexOf('Jobs:\n') + 'Jobs:\n'.length))
    return JSON.stringify({
      matches: jobs.map((job, index) => ({ jobId: job.jobId, score: 90 - index, breakdown: { skills: 90, experience: 80, location: 70 }, summary: 'Strong combat fit.' })),
    })
  }
  if (text.includes('introduction')) return JSON.stringify(LETTER)
  return 'Ready.'
}

describe('career documents: resume, export, cover letter and AI Match against the real server', () => {
  let board
  let stack
  let browser
  let page
  let key

  const shot = (name) => page.screenshot({ path: join(SHOTS, `${name}.png`), fullPage: true })
  const toast = (text) => page.locator('#toast-container').getByText(text).first().waitFor()
  const main = () => page.locator('#main-content')

  before(async () => {
    await mkdir(SHOTS, { recursive: true })
    board = await startFakeJobBoard({ 'lumen-games': greenhousePostings(6) })
    stack = await startStack({ model: { reply } })
    browser = await launchBrowser()
    page = await (await browser.newContext({ viewport: { width: 1280, height: 900 }, acceptDownloads: true })).newPage()
    await runSetupFlow(page, { appUrl: stack.appUrl, setupToken: await stack.server.readSetupToken(), localEndpoint: stack.model.endpoint })
    key = await pageApiKey(page)
    await configureJobBoards(stack.server.baseUrl, key, board.baseUrl, [{ board: 'lumen-games', company: 'Lumen Games' }])
  })

  after(async () => {
    await browser?.close()
    await stack?.stop()
    await board?.stop()
  })

  it('creates a resume from the empty library and edits it with the keyboard tabs', async () => {
    await page.goto(`${stack.appUrl}/resume`)
    await page.getByText('No resumes yet').waitFor()
    await main().getByRole('button', { name: 'Create Resume' }).click()
    await page.locator('#resume-create-name').fill('Gameplay Resume: Ada')
    await page.locator('#resume-create-template').selectOption('technical')
    await page.locator('#resume-create-dialog button[type="submit"]').click()
    await toast('Resume created')
    await page.locator('#resume-name').fill('Ada Park')
    await page.locator('#resume-email').fill('ada@example.com')
    await page.getByRole('textbox', { name: 'Professional Summary' }).fill('Gameplay programmer with six years of combat and AI systems in Unreal Engine.')
    const personalTab = page.locator('[data-tab="personal"]')
    await personalTab.focus()
    await page.keyboard.press('ArrowRight')
    await page.keyboard.press('ArrowRight')
    await page.keyboard.press('ArrowRight')
    assert.equal(await page.locator('[data-tab="skills"]').getAttribute('aria-pressed'), 'true')
    await page.locator('#resume-skill-input').fill('C++')
    await page.keyboard.press('Enter')
    await main().getByRole('button', { name: 'Save resume' }).click()
    await toast('Resume saved (+20 XP)')
    const [stored] = await callApi(stack.server.baseUrl, key, 'GET', '/api/resumes')
    assert.equal(stored.personalInfo.name, 'Ada Park')
    assert.deepEqual(stored.skills.technical, ['C++'])
    await page.getByText('33%').waitFor()
    assert.deepEqual(await seriousViolations(page), [])
    await shot('resume-editor')
  })

  it('exports the resume as PDF and DOCX named after it', async () => {
    for (const [format, label] of [
      ['pdf', 'PDF'],
      ['docx', 'DOCX'],
    ]) {
      await main().getByRole('button', { name: 'Export resume' }).click()
      const [download] = await Promise.all([page.waitForEvent('download'), page.getByRole('menuitem', { name: new RegExp(label) }).click()])
      assert.equal(download.suggestedFilename(), `Gameplay-Resume-Ada.${format}`)
      await toast('Resume exported')
    }
  })

  it('builds a resume from answered questions and previews it in its template', async () => {
    await page.goto(`${stack.appUrl}/resume/build`)
    await page.locator('#build-target-role').fill('Combat Designer')
    await main().getByRole('button', { name: 'Generate Questions' }).click()
    await page.getByText('Question 1 of 3').waitFor()
    await page.getByRole('textbox', { name: /Which games have you shipped/ }).fill('Ember Saga and Tide Runner, combat systems on both.')
    await main().getByRole('button', { name: 'Next', exact: true }).click()
    await page.getByRole('textbox', { name: /Which engines/ }).fill('Unreal Engine and C++.')
    await main().getByRole('button', { name: 'Next', exact: true }).click()
    await page.getByRole('textbox', { name: /proudest/ }).fill('A parry system players loved.')
    assert.equal(await page.locator('progress').getAttribute('value'), '75')
    await main().getByRole('button', { name: 'Create Resume' }).click()
    await toast('Resume created')
    await page.waitForURL(/\/resume\?id=/)
    const id = new URL(page.url()).searchParams.get('id')
    await page.goto(`${stack.appUrl}/resume/preview?id=${encodeURIComponent(id)}`)
    const document = page.locator('[data-resume-export-template]')
    await document.getByText('Combat designer who shipped two action games').waitFor()
    assert.deepEqual(await document.locator('ul.list-disc li').allTextContents(), ['Ember Saga', 'Tide Runner'])
    assert.deepEqual(await seriousViolations(page), [])
    await shot('resume-preview')
    await callApi(stack.server.baseUrl, key, 'DELETE', `/api/resumes/${encodeURIComponent(id)}`)
  })

  it('generates a cover letter, edits it and autosaves after a pause', async () => {
    await page.goto(`${stack.appUrl}/cover-letter`)
    await page.getByText('No cover letters yet').waitFor()
    await main().getByRole('button', { name: 'Generate Cover Letter' }).click()
    await page.locator('#cover-letter-company').fill('Lumen Games')
    await page.locator('#cover-letter-position').fill('Gameplay Engineer')
    await page.locator('#cover-letter-generate-dialog button[type="submit"]').click()
    await toast('Cover letter generated')
    await page.waitForURL(/\/cover-letter\/.+/)
    const editor = page.getByRole('textbox', { name: 'Cover-letter content editor' })
    await editor.getByText('I am writing to apply').waitFor()
    await editor.click()
    await page.keyboard.press('Control+End')
    await page.keyboard.type(' Thank you.')
    await page.getByText('Unsaved changes').waitFor()
    await toast('Cover letter saved')
    const [letter] = await callApi(stack.server.baseUrl, key, 'GET', '/api/cover-letters')
    assert.match(letter.content.conclusion, /Thank you\.$/)
    assert.deepEqual(await seriousViolations(page), [])
    await shot('cover-letter-detail')
  })

  it('reorders portfolio projects with the keyboard', async () => {
    for (const title of ['Ember Saga', 'Tide Runner']) {
      await callApi(stack.server.baseUrl, key, 'POST', '/api/portfolio/projects', { title, description: `${title}: combat systems and enemy AI in Unreal.` })
    }
    await page.goto(`${stack.appUrl}/portfolio`)
    const moveUp = main().getByRole('button', { name: 'Move project Tide Runner up' })
    await moveUp.focus()
    await page.keyboard.press('Enter')
    await toast('Project order updated')
    const { data } = await callApi(stack.server.baseUrl, key, 'GET', '/api/portfolio')
    assert.deepEqual(
      data.projects.map((project) => project.title),
      ['Tide Runner', 'Ember Saga'],
    )
    assert.equal(await main().getByRole('button', { name: 'Move project Tide Runner up' }).isDisabled(), true)
    assert.deepEqual(await seriousViolations(page), [])
    await shot('portfolio-builder')
  })

  it('maps a skill and earns its XP', async () => {
    await page.goto(`${stack.appUrl}/skills`)
    await page.getByText('No skill mappings yet').waitFor()
    await main().getByRole('button', { name: 'Add Mapping' }).click()
    await page.locator('#skill-game-expression').fill('Led a 40-person raid group to a world-first clear')
    await page.locator('#skill-transferable').fill('Team Leadership and Coordination')
    await page.locator('#skill-application').fill('Project management')
    await page.keyboard.press('Enter')
    await page.locator('#skills-add-dialog button[type="submit"]').click()
    await toast('Skill mapping added (+15 XP)')
    await main().getByRole('cell', { name: 'Team Leadership and Coordination', exact: true }).waitFor()
    const { data } = await callApi(stack.server.baseUrl, key, 'GET', '/api/skills/mappings')
    assert.deepEqual(data[0].industryApplications, ['Project management'])
    await shot('skills-mapper')
    assert.deepEqual(await seriousViolations(page), [])
    // A phone-sized window shows each mapping as a card instead of the table.
    await page.setViewportSize({ width: 390, height: 900 })
    await main().locator('[data-mapping-cards]').getByText('Team Leadership and Coordination').waitFor()
    assert.equal(await main().locator('[data-mapping-table]').isVisible(), false)
    assert.deepEqual(await seriousViolations(page), [])
    await shot('skills-mapper-narrow')
    await page.setViewportSize({ width: 1280, height: 900 })
  })

  it('opens the pathways built from the mapped skill', async () => {
    await page.goto(`${stack.appUrl}/skills`)
    await main().getByRole('link', { name: 'Open Pathways' }).click()
    await main().getByRole('heading', { name: 'Your Career Readiness' }).waitFor()
    await main().getByText(/^Soft Skills: \d+%$/).waitFor()
    await main().getByRole('link', { name: /^Lvl \d+ · [\d,]+ XP$/ }).waitFor()
    assert.ok((await main().locator('#pathways-grid-title ~ ul > li').count()) > 0)
    assert.deepEqual(await seriousViolations(page), [])
    await shot('skills-pathways')
  })

  it('runs AI Match from the job board with the stored resume', async () => {
    await page.goto(`${stack.appUrl}/jobs`)
    await main().locator('button[aria-label="Refresh job feed"]').click()
    await page.locator('[data-job-card]').first().waitFor()
    await main().locator('button[aria-label="Match jobs to your primary resume with AI"]').click()
    await toast('AI job matching complete. Recommendations updated.')
    assert.ok(stack.model.requests.filter((request) => request === 'POST /v1/chat/completions').length >= 2)
    await shot('jobs-ai-match')
  })
})
