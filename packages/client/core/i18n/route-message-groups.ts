/**
 * Which catalog groups each screen names, so that a route's messages arrive with it. A route
 * missing here loads every group; a unit test checks each list against the sources it covers.
 */

/** Groups the application frame names whatever the route: its layouts, error page, head and toasts. */
export const APP_GROUPS: readonly string[] = ['a11y', 'aiProviderCatalog', 'apiDocs', 'apiErrors', 'automation', 'common', 'dashboard', 'errorPage', 'layout', 'meta', 'nav', 'quickFab', 'settings', 'setup', 'workspaceSearch']

/** Groups of each route's view beyond the application's. */
export const ROUTE_GROUPS: Readonly<Record<string, readonly string[]>> = {
  index: ['dailyChallengeCard', 'jobsPage', 'resumePage', 'xpBar'],
  setup: ['resumePage'],
  jobs: ['jobsPage', 'studiosIndex'],
  'studios-analytics': ['jobsPage', 'studioAnalytics', 'studiosIndex'],
  'jobs-id': ['jobDetail', 'jobsPage', 'studiosIndex'],
  studios: ['jobsPage', 'studiosIndex'],
  'studios-id': ['jobsPage', 'studioDetail', 'studiosIndex'],
  resume: ['confirmDialog', 'editor', 'resumeBuildPage', 'resumePage'],
  'resume-build': ['resumeBuildPage'],
  'resume-preview': ['resumeBuildPage', 'resumePage', 'resumePreview'],
  'cover-letter': ['confirmDialog', 'coverLetterPage', 'resumeBuildPage'],
  'cover-letter-id': ['confirmDialog', 'coverLetterDetailPage', 'coverLetterPage', 'editor'],
  portfolio: ['confirmDialog', 'portfolioPage'],
  'portfolio-preview': ['portfolioPage'],
  skills: ['confirmDialog', 'jobsPage', 'skillsPage', 'skillsPathwaysPage', 'studiosIndex'],
  'skills-pathways': ['skillsPage', 'skillsPathwaysPage'],
  gamification: ['dailyChallengeCard', 'gamificationPage', 'jobsPage'],
  'ai-chat': ['aiChatCommon', 'aiChatPage', 'editor', 'floatingChat', 'interviewSession'],
  'ai-dashboard': ['aiChatCommon', 'aiDashboard'],
  interview: ['interviewHub', 'jobsPage', 'studioSelector', 'studiosIndex'],
  'interview-session': ['interviewChatComponent', 'interviewScoreCard', 'interviewSession'],
  'interview-history': ['interviewHistory', 'interviewScoreCard'],
  automation: ['resumePage'],
  'automation-job-apply': [],
  'automation-email': [],
  'automation-scraper': ['jobsPage', 'resumePage', 'studiosIndex'],
  'automation-runs': [],
  'automation-runs-id': [],
  settings: ['confirmDialog', 'editor', 'resumePage'],
  'docs-api': ['editor', 'jobsPage'],
}

