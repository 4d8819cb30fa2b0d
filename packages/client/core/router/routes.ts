import type { RouteRecordRaw, RouteComponent } from 'vue-router'
import { VIEW_PATHS } from '~/core/config/view-paths'

export type LayoutName = 'default' | 'auth-shell'

declare module 'vue-router' {
  interface RouteMeta {
    /** Runs the authentication gate before the view shows. */
    requiresAuth?: boolean
    layout?: LayoutName
    /** Catalog key of the page title. */
    titleKey?: string
  }
}

/** A view loaded on first visit. */
type RouteComponentLoader = () => Promise<RouteComponent | { default: RouteComponent }>

function guarded(name: string, path: string, titleKey: string, component: RouteComponentLoader): RouteRecordRaw {
  return { name, path, component, meta: { requiresAuth: true, titleKey } }
}

/** The view routes; every view is loaded on first visit. */
export const routes: RouteRecordRaw[] = [
  guarded('index', VIEW_PATHS.dashboard, 'nav.dashboard', () => import('~/views/dashboard/DashboardView.vue')),
  {
    name: 'setup',
    path: VIEW_PATHS.setup,
    component: () => import('~/core/setup/SetupView.vue'),
    meta: { layout: 'auth-shell' },
  },
  guarded('jobs', VIEW_PATHS.jobs, 'nav.jobs', () => import('~/views/jobs/JobsView.vue')),
  guarded('studios-analytics', VIEW_PATHS.studiosAnalytics, 'nav.studiosAnalytics', () => import('~/views/studios/StudioAnalyticsView.vue')),
  guarded('jobs-id', `${VIEW_PATHS.jobs}/:id`, 'nav.jobs', () => import('~/views/jobs/JobDetailView.vue')),
  guarded('studios', VIEW_PATHS.studios, 'nav.studios', () => import('~/views/studios/StudiosIndexView.vue')),
  guarded('studios-id', `${VIEW_PATHS.studios}/:id`, 'nav.studios', () => import('~/views/studios/StudioDetailView.vue')),
  guarded('resume', VIEW_PATHS.resume, 'nav.resume', () => import('~/views/resume/ResumeView.vue')),
  guarded('resume-build', VIEW_PATHS.resumeBuild, 'nav.resumeBuild', () => import('~/views/resume/build/ResumeBuildView.vue')),
  guarded('resume-preview', VIEW_PATHS.resumePreview, 'nav.resumePreview', () => import('~/views/resume/preview/ResumePreviewView.vue')),
  guarded('cover-letter', VIEW_PATHS.coverLetter, 'nav.coverLetter', () => import('~/views/cover-letter/CoverLetterView.vue')),
  guarded('cover-letter-id', `${VIEW_PATHS.coverLetter}/:id`, 'nav.coverLetter', () => import('~/views/cover-letter/CoverLetterDetailView.vue')),
  guarded('portfolio', VIEW_PATHS.portfolio, 'nav.portfolio', () => import('~/views/portfolio/PortfolioView.vue')),
  guarded('portfolio-preview', VIEW_PATHS.portfolioPreview, 'nav.portfolioPreview', () => import('~/views/portfolio/preview/PortfolioPreviewView.vue')),
  guarded('skills', VIEW_PATHS.skills, 'nav.skills', () => import('~/views/skills/SkillsView.vue')),
  guarded('skills-pathways', VIEW_PATHS.skillsPathways, 'nav.skillsPathways', () => import('~/views/skills/SkillsPathwaysView.vue')),
  guarded('gamification', VIEW_PATHS.gamification, 'nav.gamification', () => import('~/views/gamification/GamificationView.vue')),
  { name: 'ai', path: VIEW_PATHS.ai, redirect: VIEW_PATHS.aiChat, meta: { requiresAuth: true } },
  guarded('ai-chat', VIEW_PATHS.aiChat, 'nav.aiChat', () => import('~/views/ai/AiChatView.vue')),
  guarded('ai-dashboard', VIEW_PATHS.aiDashboard, 'nav.aiDashboard', () => import('~/views/ai/AiDashboardView.vue')),
  guarded('interview', VIEW_PATHS.interview, 'nav.interview', () => import('~/views/interview/InterviewHubView.vue')),
  guarded('interview-session', VIEW_PATHS.interviewSession, 'nav.interviewSession', () => import('~/views/interview/InterviewSessionView.vue')),
  guarded('interview-history', VIEW_PATHS.interviewHistory, 'nav.interviewHistory', () => import('~/views/interview/InterviewHistoryView.vue')),
  guarded('automation', VIEW_PATHS.automation, 'nav.automation', () => import('~/views/automation/hub/AutomationHubView.vue')),
  guarded('automation-job-apply', VIEW_PATHS.automationJobApply, 'nav.automationJobApply', () => import('~/views/automation/job-apply/JobApplyView.vue')),
  guarded('automation-email', VIEW_PATHS.automationEmail, 'nav.automationEmail', () => import('~/views/automation/email/EmailResponseView.vue')),
  guarded('automation-scraper', VIEW_PATHS.automationScraper, 'nav.automationScraper', () => import('~/views/automation/scraper/ScraperView.vue')),
  guarded('automation-runs', VIEW_PATHS.automationRuns, 'nav.automationRuns', () => import('~/views/automation/runs/RunsView.vue')),
  guarded('automation-runs-id', `${VIEW_PATHS.automationRuns}/:id`, 'nav.automationRuns', () => import('~/views/automation/run-detail/RunDetailView.vue')),
  guarded('settings', VIEW_PATHS.settings, 'nav.settings', () => import('~/views/settings/SettingsView.vue')),
  guarded('docs-api', VIEW_PATHS.apiDocs, 'nav.apiDocs', () => import('~/views/api-docs/ApiDocsView.vue')),
]

export const NOT_FOUND_ROUTE = 'not-found'

/** Unmatched paths render the error page instead of the application. */
export const notFoundRoute: RouteRecordRaw = {
  name: NOT_FOUND_ROUTE,
  path: '/:pathMatch(.*)*',
  component: () => import('~/core/shell/AppErrorPage.vue'),
}
