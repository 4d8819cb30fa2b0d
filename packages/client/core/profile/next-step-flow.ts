import { VIEW_PATHS } from '~/core/config/view-paths'
import type { IconName } from '~/core/components/icons/icon-registry'
import { readinessCounts } from './dashboard-stats'

export const NEXT_STEP_ACTIONS = {
  setup: { route: VIEW_PATHS.setup, labelKey: 'dashboard.setupCtaLabel', icon: 'IconSparkles' },
  jobs: { route: VIEW_PATHS.jobs, labelKey: 'dashboard.pipeline.steps.search', icon: 'IconSearch' },
  resume: { route: VIEW_PATHS.resume, labelKey: 'dashboard.pipeline.steps.customize', icon: 'IconDocumentText' },
  coverLetter: { route: VIEW_PATHS.coverLetter, labelKey: 'resumePage.completion.quickActions.coverLetter', icon: 'IconPencil' },
  portfolio: { route: VIEW_PATHS.portfolio, labelKey: 'resumePage.completion.quickActions.portfolio', icon: 'IconGlobe' },
  automationScraper: { route: VIEW_PATHS.automationScraper, labelKey: 'dashboard.pipeline.steps.scrape', icon: 'IconRefresh' },
  automationApply: { route: VIEW_PATHS.automationJobApply, labelKey: 'dashboard.pipeline.steps.apply', icon: 'IconBolt' },
  automationRuns: { route: VIEW_PATHS.automationRuns, labelKey: 'automation.hub.viewRunsButton', icon: 'IconCheckCircle' },
  interview: { route: VIEW_PATHS.interview, labelKey: 'dashboard.quickActions.actions.practiceInterview', icon: 'IconInfoCircle' },
  aiChat: { route: VIEW_PATHS.aiChat, labelKey: 'dashboard.quickActions.actions.aiChat', icon: 'IconSend' },
} as const satisfies Record<string, { route: string; labelKey: string; icon: IconName }>

export type NextStepId = keyof typeof NEXT_STEP_ACTIONS

export type FlowStage =
  | 'setup'
  | 'resumeAssets'
  | 'portfolioAssets'
  | 'jobDiscovery'
  | 'applicationAutomation'
  | 'interviewPractice'
  | 'optimize'

export interface NextStepAction {
  id: NextStepId
  route: string
  labelKey: string
  icon: IconName
  emphasis: 'primary' | 'secondary'
}

export interface ReadinessOverrides {
  isProfileComplete?: boolean
  isSetupComplete?: boolean
  hasResume?: boolean
  hasCoverLetter?: boolean
  hasPortfolio?: boolean
}

export interface NextStepFlow {
  primaryAction: NextStepAction
  recommendedActions: NextStepAction[]
  nextStepLabel: string
  flowStage: FlowStage
}

const PROFILE_COMPLETE_THRESHOLD = 0.6

interface Rule {
  stage: FlowStage
  primary: NextStepId
  recommended: NextStepId[]
}

function chooseRule(stats: unknown, overrides: ReadinessOverrides): Rule {
  const counts = readinessCounts(stats)
  const profileReady = counts.profileCompleteness >= PROFILE_COMPLETE_THRESHOLD
  const isProfileComplete = overrides.isProfileComplete ?? profileReady
  const isSetupComplete = overrides.isSetupComplete ?? profileReady
  const hasResume = overrides.hasResume ?? counts.resumes > 0
  const hasCoverLetter = overrides.hasCoverLetter ?? counts.coverLetters > 0
  const hasPortfolio = overrides.hasPortfolio ?? counts.portfolioProjects > 0

  if (!isSetupComplete || !isProfileComplete) return { stage: 'setup', primary: 'setup', recommended: ['resume', 'jobs', 'aiChat'] }
  if (!hasResume) {
    return { stage: 'resumeAssets', primary: 'resume', recommended: ['coverLetter', 'portfolio', 'jobs', 'automationScraper'] }
  }
  if (!hasCoverLetter || !hasPortfolio) {
    return {
      stage: 'portfolioAssets',
      primary: hasCoverLetter ? 'portfolio' : 'coverLetter',
      recommended: ['resume', 'coverLetter', 'portfolio', 'jobs', 'automationApply'],
    }
  }
  if (counts.savedJobs <= 0 && counts.appliedJobs <= 0) {
    return { stage: 'jobDiscovery', primary: 'jobs', recommended: ['automationScraper', 'resume', 'automationApply', 'interview'] }
  }
  if (counts.appliedJobs <= 0) {
    return {
      stage: 'applicationAutomation',
      primary: 'automationApply',
      recommended: ['automationScraper', 'automationApply', 'jobs', 'interview', 'aiChat'],
    }
  }
  const stage: FlowStage = counts.interviewSessions <= 0 ? 'interviewPractice' : 'optimize'
  return { stage, primary: 'interview', recommended: ['aiChat', 'automationRuns', 'jobs', 'resume'] }
}

function action(id: NextStepId, emphasis: NextStepAction['emphasis']): NextStepAction {
  return { id, ...NEXT_STEP_ACTIONS[id], emphasis }
}

/** One recommended next step and a short list of others, from the dashboard statistics. */
export function nextStepFlow(stats: unknown, overrides: ReadinessOverrides = {}): NextStepFlow {
  const rule = chooseRule(stats, overrides)
  const recommended = [...new Set(rule.recommended)].filter((id) => id !== rule.primary)
  const primaryAction = action(rule.primary, 'primary')
  return {
    primaryAction,
    recommendedActions: recommended.map((id) => action(id, 'secondary')),
    nextStepLabel: primaryAction.labelKey,
    flowStage: rule.stage,
  }
}
