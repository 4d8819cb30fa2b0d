import { computed, reactive, ref } from 'vue'
import { useI18n } from 'vue-i18n'
import { useNumberFormat } from '~/core/i18n/numbers'
import { describeError } from '~/core/api/describe-error'
import { paginateList } from '~/core/components/pagination'
import { toast } from '~/core/state/toasts'
import { awardPipelineXp } from '~/views/gamification/gamification-store'
import { firstResumeId, matchJobsToResume } from './ai-job-match'
import { emptyJobFilters, hasSearchCriteria, JOBS_PAGE_SIZE, narrowingJobFilter } from './job-filters'
import { fetchRecommendations, refreshJobs, useJobsStore } from './jobs-store'
import { readRefreshReport } from './refresh-report'
import { useBoardAddress } from './use-board-address'

/** The board's local state (search text, filters and page, kept in its address) and the header actions. */
export function useJobsBoard() {
  const { t } = useI18n()
  const { n } = useNumberFormat()
  const store = useJobsStore()
  const address = useBoardAddress()
  const searchText = ref(address.initial.searchText)
  const filters = reactive(address.initial.filters)
  const showFilters = ref(false)
  const refreshing = ref(false)
  const matching = ref(false)

  const filterJobs = narrowingJobFilter()
  const filteredJobs = computed(() => filterJobs(store.jobs.value, searchText.value, filters))
  const filterKey = () => Object.values(filters).join('\u0000')
  const pagination = paginateList(filteredJobs, JOBS_PAGE_SIZE, [searchText, filterKey])
  pagination.currentPage.value = address.initial.page
  address.follow({ searchText, filters, page: pagination.currentPage })

  async function rewardSearch(): Promise<void> {
    const outcome = await awardPipelineXp('jobSearch')
    if (outcome.awarded) toast.success(t('jobsPage.toasts.searchReward', { xp: n(outcome.amount ?? 0) }))
  }

  async function search(): Promise<void> {
    pagination.goToPage(1)
    if (hasSearchCriteria(searchText.value, filters)) await rewardSearch()
  }

  function clearFilters(): void {
    searchText.value = ''
    Object.assign(filters, emptyJobFilters())
    pagination.goToPage(1)
  }

  async function refresh(): Promise<void> {
    refreshing.value = true
    try {
      const report = readRefreshReport(await refreshJobs())
      // Nothing read (no source configured, or no postings) is no progress: no XP for it.
      if (!report.readAnything) {
        toast.info(report.summary ?? t('jobsPage.toasts.refreshNothingRead'))
        return
      }
      const award = await awardPipelineXp('jobSearch')
      // One toast per refresh: the sources that could not be read come before any reward.
      if (report.failedSources.length) toast.warning(t('jobsPage.toasts.refreshPartial', { sources: report.failedSources.join(', ') }))
      else if (award.awarded) toast.success(t('jobsPage.toasts.searchReward', { xp: n(award.amount ?? 0) }))
      else if (report.summary) toast.info(report.summary)
    } catch (error) {
      toast.error(describeError(error, t('apiErrors.jobs.refreshFailed')))
    } finally {
      refreshing.value = false
    }
  }

  async function matchWithAi(): Promise<void> {
    matching.value = true
    try {
      let resumeId: string | undefined
      try {
        resumeId = await firstResumeId()
      } catch (error) {
        toast.error(describeError(error, t('apiErrors.resumes.fetchListFailed')))
        return
      }
      if (!resumeId) {
        toast.error(t('jobsPage.toasts.matchNeedsResume'))
        return
      }
      try {
        await matchJobsToResume(resumeId)
      } catch (error) {
        toast.error(describeError(error, t('apiErrors.ai.matchJobsFailed')))
        return
      }
      await fetchRecommendations().catch(() => undefined)
      toast.success(t('jobsPage.toasts.matchComplete'))
    } finally {
      matching.value = false
    }
  }

  return { store, searchText, filters, showFilters, refreshing, matching, filteredJobs, pagination, search, clearFilters, refresh, matchWithAi }
}
