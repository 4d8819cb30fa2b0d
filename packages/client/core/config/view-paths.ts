/** Named view paths; nothing else in the client spells a view path. */
export const VIEW_PATHS = {
  dashboard: '/',
  jobs: '/jobs',
  resume: '/resume',
  resumeBuild: '/resume/build',
  resumePreview: '/resume/preview',
  coverLetter: '/cover-letter',
  portfolio: '/portfolio',
  portfolioPreview: '/portfolio/preview',
  interview: '/interview',
  interviewHistory: '/interview/history',
  interviewSession: '/interview/session',
  skills: '/skills',
  skillsPathways: '/skills/pathways',
  studios: '/studios',
  studiosAnalytics: '/studios/analytics',
  ai: '/ai',
  aiChat: '/ai/chat',
  aiDashboard: '/ai/dashboard',
  automation: '/automation',
  automationJobApply: '/automation/job-apply',
  automationScraper: '/automation/scraper',
  automationEmail: '/automation/email',
  automationRuns: '/automation/runs',
  gamification: '/gamification',
  apiDocs: '/docs/api',
  settings: '/settings',
  setup: '/setup',
} as const

export type ViewPathName = keyof typeof VIEW_PATHS
export type ViewPath = (typeof VIEW_PATHS)[ViewPathName]

export const VIEW_QUERY = {
  id: 'id',
  sessionId: 'session',
  jobId: 'job',
  resumeId: 'resumeId',
  studioId: 'studio',
  mode: 'mode',
  source: 'source',
  section: 'section',
} as const

function encoded(value: string): string {
  return encodeURIComponent(value.trim())
}

export const viewLinks = {
  jobDetail: (id: string) => `${VIEW_PATHS.jobs}/${encoded(id)}`,
  studioDetail: (id: string) => `${VIEW_PATHS.studios}/${encoded(id)}`,
  coverLetterDetail: (id: string) => `${VIEW_PATHS.coverLetter}/${encoded(id)}`,
  automationRunDetail: (id: string) => `${VIEW_PATHS.automationRuns}/${encoded(id)}`,
  settingsSection: (section: string) => `${VIEW_PATHS.settings}?${VIEW_QUERY.section}=${encoded(section)}`,
  automationScraperSection: (section: string) =>
    `${VIEW_PATHS.automationScraper}?${VIEW_QUERY.section}=${encoded(section)}`,
  automationHubSection: (section: string) => `${VIEW_PATHS.automation}?${VIEW_QUERY.section}=${encoded(section)}`,
  resumeEditor: (id: string) => `${VIEW_PATHS.resume}?${VIEW_QUERY.id}=${encoded(id)}`,
  resumePreview: (id: string) => `${VIEW_PATHS.resumePreview}?${VIEW_QUERY.id}=${encoded(id)}`,
  interviewSession: (id: string) => `${VIEW_PATHS.interviewSession}?${VIEW_QUERY.sessionId}=${encoded(id)}`,
  portfolioProject: (id: string) => `${VIEW_PATHS.portfolio}?${VIEW_QUERY.id}=${encoded(id)}`,
}
