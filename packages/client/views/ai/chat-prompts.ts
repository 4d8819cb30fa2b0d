import type { ChatContext, ChatDomain, ChatEntityType } from './chat-context'

type Translate = (key: string, named?: Record<string, unknown>) => string

const DOMAIN_LABEL_KEYS: Record<ChatDomain, string> = {
  resume: 'resume',
  job_search: 'jobs',
  interview: 'interview',
  portfolio: 'portfolio',
  skills: 'skills',
  automation: 'automation',
  general: 'general',
}

const ENTITY_KEYS: Record<ChatEntityType, string> = {
  job: 'job',
  resume: 'resume',
  studio: 'studio',
  interview_session: 'interviewSession',
  automation_run: 'automationRun',
}

const DOMAIN_PROMPT_KEYS: Record<ChatDomain, string> = {
  resume: 'resume',
  job_search: 'jobSearch',
  interview: 'interview',
  portfolio: 'portfolio',
  skills: 'skills',
  automation: 'automation',
  general: 'general',
}

/** The label of the context's domain ("Jobs", "General"…). */
export function contextLabel(context: ChatContext, t: Translate): string {
  return t(`floatingChat.contextDomain.${DOMAIN_LABEL_KEYS[context.domain]}`)
}

/** The focused entity's label, else its id; nothing without an entity. */
export function focusedEntityLabel(context: ChatContext): string | undefined {
  return context.entity ? (context.entity.label ?? context.entity.id) : undefined
}

/** The entity chip, then one chip per non-zero count. */
export function contextChips(context: ChatContext, t: Translate): string[] {
  const chips: string[] = []
  const entity = focusedEntityLabel(context)
  if (context.entity && entity) {
    chips.push(t('floatingChat.entityChip', { type: t(`floatingChat.entityTypes.${ENTITY_KEYS[context.entity.type]}`), entity }))
  }
  const counts: [string, number][] = [
    ['resumes', context.state.resumeCount],
    ['jobs', context.state.jobCount],
    ['studios', context.state.studioCount],
    ['sessions', context.state.interviewSessionCount],
    ['projects', context.state.portfolioProjectCount],
  ]
  for (const [key, count] of counts) {
    if (count > 0) chips.push(t(`floatingChat.stateChips.${key}`, { count }))
  }
  return chips
}

/** Prompt suggestions for the context, in order, each once. */
export function contextualPrompts(context: ChatContext, t: Translate): string[] {
  const target = focusedEntityLabel(context) ?? contextLabel(context, t)
  const prompts: string[] = []
  if (context.entity) {
    prompts.push(t('floatingChat.prompts.focusedEntity', { target }))
    prompts.push(t(`floatingChat.prompts.entity.${ENTITY_KEYS[context.entity.type]}`, { target }))
  }
  prompts.push(t(`floatingChat.prompts.domain.${DOMAIN_PROMPT_KEYS[context.domain]}`, { target }))
  prompts.push(t('floatingChat.prompts.domain.general', { target }))
  return [...new Set(prompts)]
}
