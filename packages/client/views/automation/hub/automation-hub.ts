import { VIEW_PATHS, viewLinks } from '~/core/config/view-paths'
import type { NextStepFlow, NextStepId } from '~/core/profile/next-step-flow'
import type { Capability, CapabilityIssue } from '../capability-audit'

export const HUB_SECTIONS = ['overview', 'readiness', 'workflows'] as const
export type HubSection = (typeof HUB_SECTIONS)[number]

/** The section a query value names; anything else is the overview. */
export function hubSection(value: unknown): HubSection {
  return (HUB_SECTIONS as readonly unknown[]).includes(value) ? (value as HubSection) : 'overview'
}

export const WORKFLOW_CARDS = ['scraper', 'jobApply', 'emailResponse', 'runHistory'] as const
export type WorkflowCardId = (typeof WORKFLOW_CARDS)[number]

export const CARD_TARGETS: Record<WorkflowCardId, string> = {
  scraper: VIEW_PATHS.automationScraper,
  jobApply: VIEW_PATHS.automationJobApply,
  emailResponse: VIEW_PATHS.automationEmail,
  runHistory: VIEW_PATHS.automationRuns,
}

const CARD_OF_ACTION: Partial<Record<NextStepId, WorkflowCardId>> = {
  automationScraper: 'scraper',
  automationApply: 'jobApply',
  automationRuns: 'runHistory',
}

export interface CardOrder {
  cards: WorkflowCardId[]
  /** The card highlighted with the "Work Pipeline" badge, when the primary action has one. */
  highlighted: WorkflowCardId | undefined
  /** The card the header button and the recommendation panel offer. */
  primary: WorkflowCardId
}

/**
 * The next-step flow's automation actions first (primary, then recommended; repeats
 * dropped), then the other cards in their default order.
 */
export function workflowOrder(flow: Pick<NextStepFlow, 'primaryAction' | 'recommendedActions'>): CardOrder {
  const first: WorkflowCardId[] = []
  for (const action of [flow.primaryAction, ...flow.recommendedActions]) {
    const card = CARD_OF_ACTION[action.id]
    if (card && !first.includes(card)) first.push(card)
  }
  const cards = [...first, ...WORKFLOW_CARDS.filter((card) => !first.includes(card))]
  const highlighted = CARD_OF_ACTION[flow.primaryAction.id]
  return { cards, highlighted, primary: highlighted ?? cards[0] ?? 'scraper' }
}

export type CapabilityStatusLabel = 'available' | 'needsConfig' | 'unavailable'

/** The catalog key and placeholders of an issue's text. */
export function issueText(issue: CapabilityIssue): { key: string; named: Record<string, string> } {
  const portalName = issue.portalName ?? issue.portalId ?? ''
  switch (issue.code) {
    case 'provider_settings_unavailable':
      return { key: 'automation.capabilities.issues.providerSettingsUnavailable', named: {} }
    case 'portal_configuration_missing':
      return { key: 'automation.capabilities.issues.portalConfigurationMissing', named: { portalId: issue.portalId ?? '' } }
    case 'portal_disabled':
      return { key: 'automation.capabilities.issues.portalDisabled', named: { portalName } }
    case 'runner_missing':
      return { key: 'automation.capabilities.issues.runnerMissing', named: {} }
    case 'browser_missing':
      return { key: 'automation.capabilities.issues.browserMissing', named: {} }
    default:
      return { key: 'automation.capabilities.issues.fallbackUrlMissing', named: { portalName } }
  }
}

/** "Job Apply", "Studios", else the entry's own name (a portal's name). */
export function capabilityNameKey(entry: Capability): { key?: string; text: string } {
  if (entry.id === 'job_apply') return { key: 'automation.capabilities.names.jobApply', text: '' }
  if (entry.id === 'scrape_studios') return { key: 'automation.capabilities.names.studios', text: '' }
  return { text: entry.name }
}

export function capabilityIcon(entry: Capability): 'IconBolt' | 'IconGlobe' | 'IconSearch' {
  if (entry.category === 'job_apply') return 'IconBolt'
  return entry.target === 'studios' ? 'IconGlobe' : 'IconSearch'
}

export interface CapabilityAction {
  labelKey: string
  to: string
}

export function capabilityAction(entry: Capability): CapabilityAction {
  if (entry.category === 'scrape' && entry.issues.length > 0) {
    return { labelKey: 'automation.capabilities.actions.fixSetup', to: viewLinks.settingsSection('jobIntelligence') }
  }
  if (entry.category === 'job_apply') return { labelKey: 'automation.hub.cards.jobApply.button', to: VIEW_PATHS.automationJobApply }
  return { labelKey: 'automation.capabilities.actions.openScraper', to: VIEW_PATHS.automationScraper }
}
