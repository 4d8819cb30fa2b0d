import { VIEW_PATHS } from '~/core/config/view-paths'

export type NavGroupId = 'work' | 'create' | 'intelligence' | 'system'

export const NAV_GROUPS: { id: NavGroupId; labelKey: string }[] = [
  { id: 'work', labelKey: 'nav.groups.work' },
  { id: 'create', labelKey: 'nav.groups.create' },
  { id: 'intelligence', labelKey: 'nav.groups.intelligence' },
  { id: 'system', labelKey: 'nav.groups.system' },
]

export interface NavItem {
  id: string
  groupId: NavGroupId
  labelKey: string
  /** Outline icon path data (24 units). */
  iconPath: string
  to: string
  includeInSidebar: boolean
  includeInDock: boolean
  dockMatchPrefixes?: string[]
  parentId?: string
}

const ICONS = {
  home: 'M3 11.5 12 4l9 7.5M5.5 9.5V20h13V9.5M10 20v-5h4v5',
  briefcase: 'M4 8h16v11H4zM9 8V5h6v3M4 13h16',
  building: 'M5 21V4h9v17M14 9h5v12M8 8h3M8 12h3M8 16h3M3 21h18',
  automation: 'M12 8.5a3.5 3.5 0 1 0 0 7 3.5 3.5 0 0 0 0-7zM12 2v3M12 19v3M4.2 5.2l2.1 2.1M17.7 16.7l2.1 2.1M2 12h3M19 12h3M4.2 18.8l2.1-2.1M17.7 7.3l2.1-2.1',
  document: 'M6 3h8l4 4v14H6zM14 3v4h4M9 12h6M9 16h6',
  letter: 'M3 6h18v12H3zM3 7l9 6 9-6',
  portfolio: 'M4 5h16v14H4zM4 15l4-4 4 4 3-3 5 5M15 9h.01',
  interview: 'M12 15a3 3 0 0 0 3-3V6a3 3 0 1 0-6 0v6a3 3 0 0 0 3 3zM6 11a6 6 0 0 0 12 0M12 17v4',
  skills: 'M12 3l2.6 5.4 5.9.8-4.3 4.1 1 5.8-5.2-2.8-5.2 2.8 1-5.8-4.3-4.1 5.9-.8z',
  chat: 'M4 5h16v11H9l-5 4z M8 10h8M8 13h5',
  chart: 'M4 20V4M4 20h16M8 16v-4M12 16V8M16 16v-6',
  settings:
    'M12 15a3 3 0 1 0 0-6 3 3 0 0 0 0 6zM19.4 13a7.5 7.5 0 0 0 0-2l2-1.5-2-3.5-2.4 1a7.5 7.5 0 0 0-1.7-1L15 3.5h-4l-.3 2.5a7.5 7.5 0 0 0-1.7 1l-2.4-1-2 3.5 2 1.5a7.5 7.5 0 0 0 0 2l-2 1.5 2 3.5 2.4-1a7.5 7.5 0 0 0 1.7 1l.3 2.5h4l.3-2.5a7.5 7.5 0 0 0 1.7-1l2.4 1 2-3.5z',
  trophy: 'M8 4h8v5a4 4 0 0 1-8 0zM8 6H5a3 3 0 0 0 3 4M16 6h3a3 3 0 0 1-3 4M12 13v4M8 21h8M9 17h6',
  code: 'M9 7l-5 5 5 5M15 7l5 5-5 5M13.5 5l-3 14',
}

function primary(
  id: string,
  groupId: NavGroupId,
  labelKey: string,
  iconPath: string,
  to: string,
  dock: boolean,
  dockMatchPrefixes?: string[],
): NavItem {
  return { id, groupId, labelKey, iconPath, to, includeInSidebar: true, includeInDock: dock, ...(dockMatchPrefixes ? { dockMatchPrefixes } : {}) }
}

function secondary(id: string, groupId: NavGroupId, labelKey: string, to: string, parentId: string): NavItem {
  const parent = PRIMARY_ITEMS.find((item) => item.id === parentId)
  return { id, groupId, labelKey, iconPath: parent?.iconPath ?? '', to, includeInSidebar: false, includeInDock: false, parentId }
}

export const PRIMARY_ITEMS: NavItem[] = [
  primary('dashboard', 'work', 'nav.dashboard', ICONS.home, VIEW_PATHS.dashboard, true),
  primary('jobs', 'work', 'nav.jobs', ICONS.briefcase, VIEW_PATHS.jobs, true, [VIEW_PATHS.automation]),
  primary('studios', 'work', 'nav.studios', ICONS.building, VIEW_PATHS.studios, false),
  primary('automation', 'work', 'nav.automation', ICONS.automation, VIEW_PATHS.automation, false),
  primary('resume', 'create', 'nav.resume', ICONS.document, VIEW_PATHS.resume, true),
  primary('cover-letter', 'create', 'nav.coverLetter', ICONS.letter, VIEW_PATHS.coverLetter, false),
  primary('portfolio', 'create', 'nav.portfolio', ICONS.portfolio, VIEW_PATHS.portfolio, false),
  primary('interview', 'create', 'nav.interview', ICONS.interview, VIEW_PATHS.interview, false),
  primary('skills', 'create', 'nav.skills', ICONS.skills, VIEW_PATHS.skills, false),
  primary('ai-chat', 'intelligence', 'nav.aiChat', ICONS.chat, VIEW_PATHS.aiChat, true, [VIEW_PATHS.ai]),
  primary('ai-dashboard', 'intelligence', 'nav.aiDashboard', ICONS.chart, VIEW_PATHS.aiDashboard, false),
  primary('settings', 'system', 'nav.settings', ICONS.settings, VIEW_PATHS.settings, true),
  primary('gamification', 'system', 'nav.gamification', ICONS.trophy, VIEW_PATHS.gamification, false),
  primary('apiDocs', 'system', 'nav.apiDocs', ICONS.code, VIEW_PATHS.apiDocs, false),
]

export const SECONDARY_ITEMS: NavItem[] = [
  secondary('resume-build', 'create', 'nav.resumeBuild', VIEW_PATHS.resumeBuild, 'resume'),
  secondary('resume-preview', 'create', 'nav.resumePreview', VIEW_PATHS.resumePreview, 'resume'),
  secondary('portfolio-preview', 'create', 'nav.portfolioPreview', VIEW_PATHS.portfolioPreview, 'portfolio'),
  secondary('interview-history', 'create', 'nav.interviewHistory', VIEW_PATHS.interviewHistory, 'interview'),
  secondary('interview-session', 'create', 'nav.interviewSession', VIEW_PATHS.interviewSession, 'interview'),
  secondary('skills-pathways', 'create', 'nav.skillsPathways', VIEW_PATHS.skillsPathways, 'skills'),
  secondary('studios-analytics', 'work', 'nav.studiosAnalytics', VIEW_PATHS.studiosAnalytics, 'studios'),
  secondary('automation-job-apply', 'system', 'nav.automationJobApply', VIEW_PATHS.automationJobApply, 'automation'),
  secondary('automation-scraper', 'system', 'nav.automationScraper', VIEW_PATHS.automationScraper, 'automation'),
  secondary('automation-email', 'system', 'nav.automationEmail', VIEW_PATHS.automationEmail, 'automation'),
  secondary('automation-runs', 'system', 'nav.automationRuns', VIEW_PATHS.automationRuns, 'automation'),
]

const MAX_DOCK_ITEMS = 5
export const DOCK_ITEMS: NavItem[] = PRIMARY_ITEMS.filter((item) => item.includeInDock).slice(0, MAX_DOCK_ITEMS)

export const SHORTCUT_PREFIX = 'g'
export const SHORTCUT_PREFIX_WINDOW_MS = 900

export const KEYBOARD_SHORTCUTS: { id: string; key: string; to: string }[] = [
  { id: 'dashboard', key: 'd', to: VIEW_PATHS.dashboard },
  { id: 'jobs', key: 'j', to: VIEW_PATHS.jobs },
  { id: 'resume', key: 'r', to: VIEW_PATHS.resume },
  { id: 'cover-letter', key: 'l', to: VIEW_PATHS.coverLetter },
  { id: 'portfolio', key: 'p', to: VIEW_PATHS.portfolio },
  { id: 'interview', key: 'i', to: VIEW_PATHS.interview },
  { id: 'skills', key: 'k', to: VIEW_PATHS.skills },
  { id: 'studios', key: 'u', to: VIEW_PATHS.studios },
  { id: 'ai-dashboard', key: 'b', to: VIEW_PATHS.aiDashboard },
  { id: 'ai-chat', key: 'c', to: VIEW_PATHS.aiChat },
  { id: 'automation', key: 'm', to: VIEW_PATHS.automation },
  { id: 'gamification', key: 'g', to: VIEW_PATHS.gamification },
  { id: 'apiDocs', key: 'a', to: VIEW_PATHS.apiDocs },
  { id: 'settings', key: 's', to: VIEW_PATHS.settings },
]

export const QUICK_ACTIONS: { id: string; to: string; labelKey: string }[] = [
  { id: 'customize', to: VIEW_PATHS.resume, labelKey: 'dashboard.pipeline.steps.customize' },
  { id: 'ai-chat', to: VIEW_PATHS.aiChat, labelKey: 'dashboard.quickActions.actions.aiChat' },
  { id: 'search', to: VIEW_PATHS.jobs, labelKey: 'dashboard.pipeline.steps.search' },
]

export const APP_VERSION = '0.1.0'
