import type { LayoutName } from '~/core/router/routes'

/**
 * Which catalog groups each screen names, so that a route's messages arrive with it: whole
 * groups, or single members of the large groups split in core/i18n/catalog-parts.ts
 * (`settings.aiProviders`). A route missing here loads every group; a unit test checks each
 * list against the sources it covers.
 */

/** Groups the application frame names whatever the route: its error page, head and toasts. */
export const APP_GROUPS: readonly string[] = ['a11y', 'aiProviderCatalog', 'apiErrors', 'common', 'errorPage', 'meta', 'nav']

/** Groups of each layout beyond the application's, loaded with the first route shown in it. */
export const LAYOUT_GROUPS: Readonly<Record<LayoutName, readonly string[]>> = {
  default: ['dashboard.pipeline', 'dashboard.quickActions', 'layout', 'quickFab', 'settings.preferences', 'workspaceSearch'],
  'auth-shell': [],
}

/** Groups of each route's view beyond the application's and its layout's. */
export const ROUTE_GROUPS: Readonly<Record<string, readonly string[]>> = {
  index: ['automation.hub', 'dailyChallengeCard', 'dashboard', 'resumePage.completion', 'xpBar'],
  setup: ['automation.hub', 'dashboard.pipeline', 'dashboard.quickActions', 'dashboard.setupCtaLabel', 'resumePage.completion', 'settings.aiProviders', 'setup'],
  jobs: ['jobsPage', 'studiosIndex'],
  'studios-analytics': ['jobsPage', 'studioAnalytics', 'studiosIndex'],
  'jobs-id': ['jobDetail', 'jobsPage', 'studiosIndex'],
  studios: ['jobsPage', 'studiosIndex'],
  'studios-id': ['jobsPage', 'studioDetail', 'studiosIndex'],
  resume: ['automation', 'confirmDialog', 'dashboard.setupCtaLabel', 'resumeBuildPage', 'resumePage'],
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
  automation: ['automation', 'dashboard.pipelineNextStepLabel', 'dashboard.setupCtaLabel', 'resumePage'],
  'automation-job-apply': ['automation'],
  'automation-email': ['automation', 'settings'],
  'automation-scraper': ['automation', 'dashboard.setupCtaLabel', 'jobsPage', 'resumePage', 'studiosIndex'],
  'automation-runs': ['automation'],
  'automation-runs-id': ['automation'],
  settings: ['automation', 'confirmDialog', 'dashboard.setupCtaLabel', 'editor', 'resumePage', 'settings', 'setup'],
  'docs-api': ['apiDocs', 'editor'],
}
