import type { LayoutName } from '~/core/router/routes'

/**
 * Which catalog groups each screen names, so that a route's messages arrive with it. A route
 * missing here loads every group; a unit test checks each list against the sources it covers.
 */

/** Groups the application frame names whatever the route: its error page, head and toasts. */
export const APP_GROUPS: readonly string[] = ['a11y', 'aiProviderCatalog', 'apiErrors', 'common', 'errorPage', 'meta', 'nav']

/** Groups of each layout beyond the application's, loaded with the first route shown in it. */
export const LAYOUT_GROUPS: Readonly<Record<LayoutName, readonly string[]>> = {
  default: ['dashboard', 'layout', 'quickFab', 'settings', 'workspaceSearch'],
  'auth-shell': [],
}

/** Groups of each route's view beyond the application's and its layout's. */
export const ROUTE_GROUPS: Readonly<Record<string, readonly string[]>> = {
  index: ['automation', 'dailyChallengeCard', 'resumePage', 'xpBar'],
  setup: ['automation', 'dashboard', 'resumePage', 'settings', 'setup'],
  jobs: ['jobsPage', 'studiosIndex'],
  'studios-analytics': ['jobsPage', 'studioAnalytics', 'studiosIndex'],
  'jobs-id': ['jobDetail', 'jobsPage', 'studiosIndex'],
  studios: ['jobsPage', 'studiosIndex'],
  'studios-id': ['jobsPage', 'studioDetail', 'studiosIndex'],
  resume: ['automation', 'confirmDialog', 'resumeBuildPage', 'resumePage'],
  'resume-build': ['resumeBuildPage'],
  'resume-preview': ['resumeBuildPage', 'resumePage', 'resumePreview'],
  'cover-letter': ['confirmDialog', 'coverLetterPage', 'resumeBuildPage'],
  'cover-letter-id': ['confirmDialog', 'coverLetterDetailPage', 'coverLetterPage', 'editor'],
  portfolio: ['confirmDialog', 'portfolioPage'],
  'portfolio-preview': ['portfolioPage'],
  skills: ['confirmDialog', 'jobsPage', 'skillsPage', 'skillsPathwaysPage', 'studiosIndex'],
  'skills-pathways': ['skillsPage', 'skillsPathwaysPage'],
  gamification: ['dailyChallengeCard', 'gamificationPage'],
  'ai-chat': ['aiChatCommon', 'aiChatPage', 'editor', 'floatingChat'],
  'ai-dashboard': ['aiChatCommon', 'aiDashboard'],
  interview: ['interviewHub', 'jobsPage', 'studioSelector', 'studiosIndex'],
  'interview-session': ['interviewChatComponent', 'interviewScoreCard', 'interviewSession'],
  'interview-history': ['interviewHistory', 'interviewScoreCard'],
  automation: ['automation', 'resumePage'],
  'automation-job-apply': ['automation'],
  'automation-email': ['automation'],
  'automation-scraper': ['automation', 'jobsPage', 'resumePage', 'studiosIndex'],
  'automation-runs': ['automation'],
  'automation-runs-id': ['automation'],
  settings: ['automation', 'confirmDialog', 'editor', 'resumePage', 'setup'],
  'docs-api': ['apiDocs', 'editor'],
}
