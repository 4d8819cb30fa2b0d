/**
 * Every server path the client uses, by name and route group. Views cite calls by
 * these names; the API client's route groups produce exactly these paths.
 */
export const API_ROUTE_GROUPS = {
  health: { health: '/api/health' },
  auth: {
    authBase: '/api/auth',
    authStatus: '/api/auth/status',
    authInit: '/api/auth/init',
    authConfigured: '/api/auth/configured',
    authRotate: '/api/auth/rotate',
    authRevoke: '/api/auth/revoke',
  },
  user: { userBase: '/api/user', userProfile: '/api/user/profile' },
  search: { searchBase: '/api/search', search: '/api/search', searchAutocomplete: '/api/search/autocomplete' },
  jobs: {
    jobsBase: '/api/jobs',
    jobs: '/api/jobs',
    jobsSaved: '/api/jobs/saved',
    jobsSave: '/api/jobs/save',
    jobsApply: '/api/jobs/apply',
    jobsApplications: '/api/jobs/applications',
    jobsRecommendations: '/api/jobs/recommendations',
    jobsRefresh: '/api/jobs/refresh',
  },
  studios: { studiosBase: '/api/studios', studios: '/api/studios', studiosAnalytics: '/api/studios/analytics' },
  portfolio: {
    portfolioBase: '/api/portfolio',
    portfolio: '/api/portfolio',
    portfolioProjects: '/api/portfolio/projects',
    portfolioProjectsReorder: '/api/portfolio/projects/reorder',
  },
  resumes: {
    resumes: '/api/resumes',
    resumeFromQuestionsGenerate: '/api/resumes/from-questions/generate',
    resumeFromQuestionsSynthesize: '/api/resumes/from-questions/synthesize',
  },
  'cover-letters': {
    coverLettersBase: '/api/cover-letters',
    coverLetters: '/api/cover-letters',
    coverLettersGenerate: '/api/cover-letters/generate',
  },
  skills: {
    skillsBase: '/api/skills',
    skillMappings: '/api/skills/mappings',
    skillPathways: '/api/skills/pathways',
    skillReadiness: '/api/skills/readiness',
    skillAiAnalyze: '/api/skills/ai-analyze',
  },
  interview: {
    interviewBase: '/api/interview',
    interviewSessions: '/api/interview/sessions',
    interviewStats: '/api/interview/stats',
  },
  stats: {
    statsBase: '/api/stats',
    statsDashboard: '/api/stats/dashboard',
    statsWeekly: '/api/stats/weekly',
    statsCareer: '/api/stats/career',
  },
  gamification: {
    gamificationBase: '/api/gamification',
    gamificationProgress: '/api/gamification/progress',
    gamificationAwardXp: '/api/gamification/award-xp',
    gamificationAchievements: '/api/gamification/achievements',
    gamificationChallenges: '/api/gamification/challenges',
    gamificationWeekly: '/api/gamification/weekly',
    gamificationMonthly: '/api/gamification/monthly',
  },
  ai: {
    aiBase: '/api/ai',
    aiChat: '/api/ai/chat',
    aiAnalyzeResume: '/api/ai/analyze-resume',
    aiGenerateCoverLetter: '/api/ai/generate-cover-letter',
    aiMatchJobs: '/api/ai/match-jobs',
    aiModels: '/api/ai/models',
    aiUsage: '/api/ai/usage',
    aiAutomationAction: '/api/ai/automation-action',
  },
  speech: {
    speechBase: '/api/speech',
    speechTranscribe: '/api/speech/transcribe',
    speechSynthesize: '/api/speech/synthesize',
  },
  scraper: {
    scraperBase: '/api/scraper',
    scraperStudios: '/api/scraper/studios',
    scraperJobsBase: '/api/scraper/jobs',
    scraperJobsHitmarker: '/api/scraper/jobs/hitmarker',
  },
  settings: {
    settings: '/api/settings',
    settingsExport: '/api/settings/export',
    settingsImport: '/api/settings/import',
    settingsApiKeys: '/api/settings/api-keys',
    settingsTestApiKey: '/api/settings/test-api-key',
    settingsJobTaxonomy: '/api/settings/job-taxonomy',
  },
  automation: {
    automationBase: '/api/automation',
    automationJobApply: '/api/automation/job-apply',
    automationJobApplySchedule: '/api/automation/job-apply/schedule',
    automationEmailResponse: '/api/automation/email-response',
    automationEmailResponseSchedule: '/api/automation/email-response/schedule',
    automationScrape: '/api/automation/scrape',
    automationScrapeSchedule: '/api/automation/scrape/schedule',
    automationCapabilities: '/api/automation/capabilities',
    automationVerifyContext: '/api/automation/verify/context',
    automationRuns: '/api/automation/runs',
    automationScreenshotsBase: '/api/automation/screenshots',
  },
  docs: { apiDocsUi: '/api/docs/api', apiDocsJson: '/api/docs/api/json' },
} as const

type Groups = typeof API_ROUTE_GROUPS
type Flatten<G> = { [K in keyof G]: G[K] }[keyof G]
type RouteEntries = Flatten<Groups>
export type ApiRouteName = { [G in keyof Groups]: keyof Groups[G] }[keyof Groups]

export const API_ROUTES = Object.assign({}, ...Object.values(API_ROUTE_GROUPS)) as {
  [N in ApiRouteName]: Extract<RouteEntries, Record<N, string>>[N]
}

export type ApiRouteGroup = keyof Groups

/** Groups whose presence the API client proves at start (health and speech are not checked). */
export const REQUIRED_ROUTE_GROUPS = [
  'auth',
  'user',
  'settings',
  'jobs',
  'resumes',
  'cover-letters',
  'portfolio',
  'interview',
  'ai',
  'gamification',
  'skills',
  'stats',
  'studios',
  'automation',
  'search',
  'scraper',
  'docs',
] as const satisfies readonly ApiRouteGroup[]

export const SOCKET_PATHS = {
  chat: '/api/ws/chat',
  automation: '/api/ws/automation',
  interview: '/api/ws/interview',
} as const

export type SocketName = keyof typeof SOCKET_PATHS

/** A value as one path segment: trimmed and encoded, so it can never add segments or a query. */
export function encodeSegment(value: string): string {
  return encodeURIComponent(value.trim())
}

export const derivedApiPaths = {
  resumeExport: (id: string) => `/api/resumes/${encodeSegment(id)}/export`,
  coverLetterExport: (id: string) => `/api/cover-letters/${encodeSegment(id)}/export`,
  automationScreenshot: (runId: string, fileName: string) =>
    `/api/automation/screenshots/${encodeSegment(runId)}/${fileName}`,
}
