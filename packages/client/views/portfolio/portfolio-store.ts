import type { Ref } from 'vue'
import { requestContext, useApiClient } from '~/core/api/client-instance'
import { downloadFromApi } from '~/core/api/raw-requests'
import { requireValue } from '~/core/api/outcomes'
import { encodeSegment } from '~/core/config/api-routes'
import { translate } from '~/core/i18n/translate'
import { STATE_KEYS } from '~/core/state/state-keys'
import { useSharedState } from '~/core/state/shared-state'
import { withLoading } from '~/core/state/with-loading'
import { checkedData } from '~/views/resume/store-answers'
import { normalizePortfolio, type PortfolioExportTemplate, type PortfolioProject, type PortfolioRecord } from './portfolio-record'

const ERRORS = 'apiErrors.portfolio'

export type ProjectFields = Partial<Omit<PortfolioProject, 'id' | 'portfolioId' | 'sortOrder'>>

function portfolioState(): Ref<PortfolioRecord | undefined> {
  return useSharedState<PortfolioRecord | undefined>(STATE_KEYS.PORTFOLIO_DATA, () => undefined)
}

function projectsState(): Ref<PortfolioProject[]> {
  return useSharedState<PortfolioProject[]>(STATE_KEYS.PORTFOLIO_PROJECTS, () => [])
}

function underLoading<T>(operation: () => Promise<T>): Promise<T> {
  return withLoading(STATE_KEYS.PORTFOLIO_LOADING, operation)
}

// The projects list always mirrors the portfolio's own.
function keep(data: unknown, failureKey: string): PortfolioRecord {
  const portfolio = requireValue(normalizePortfolio(data), translate(`${ERRORS}.${failureKey}`))
  portfolioState().value = portfolio
  projectsState().value = portfolio.projects
  return portfolio
}

function projectNode(id: string) {
  return useApiClient().portfolio.projects({ id: encodeSegment(id) })
}

export function fetchPortfolio(): Promise<PortfolioRecord> {
  return underLoading(async () => keep(checkedData(await useApiClient().portfolio.get(), `${ERRORS}.fetchFailed`), 'fetchFailed'))
}

export function updatePortfolio(metadata: Record<string, string>): Promise<PortfolioRecord> {
  return underLoading(async () => keep(checkedData(await useApiClient().portfolio.put({ metadata }), `${ERRORS}.updateFailed`), 'updateFailed'))
}

export function addProject(fields: ProjectFields): Promise<PortfolioRecord> {
  return underLoading(async () => {
    checkedData(await useApiClient().portfolio.projects.post(fields), `${ERRORS}.addProjectFailed`)
    return fetchPortfolio()
  })
}

export function updateProject(id: string, fields: ProjectFields): Promise<PortfolioRecord> {
  return underLoading(async () => {
    checkedData(await projectNode(id).put(fields), `${ERRORS}.updateProjectFailed`)
    return fetchPortfolio()
  })
}

export function deleteProject(id: string): Promise<PortfolioRecord> {
  return underLoading(async () => {
    checkedData(await projectNode(id).delete(), `${ERRORS}.deleteProjectFailed`)
    return fetchPortfolio()
  })
}

export function reorderProjects(orderedIds: string[]): Promise<PortfolioRecord> {
  return underLoading(async () =>
    keep(checkedData(await useApiClient().portfolio.projects.reorder.post({ orderedIds }), `${ERRORS}.reorderFailed`), 'reorderFailed'),
  )
}

export function exportPortfolio(format?: 'pdf' | 'docx', template?: PortfolioExportTemplate): Promise<void> {
  const body: Record<string, string> = {}
  if (format) body.format = format
  if (template) body.template = template
  const fallback = format === 'docx' ? 'portfolio.docx' : 'portfolio.pdf'
  return downloadFromApi(requestContext(), '/api/portfolio/export', { method: 'POST', body }, fallback)
}

export function usePortfolioStore() {
  return {
    portfolio: portfolioState(),
    projects: projectsState(),
    loading: useSharedState(STATE_KEYS.PORTFOLIO_LOADING, () => false),
  }
}
