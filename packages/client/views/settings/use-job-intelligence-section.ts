import { ref, watch } from 'vue'
import { useI18n } from 'vue-i18n'
import { normalizeAutomationSettings, type AutomationSettings } from '~/core/settings/automation-settings'
import { normalizeJobProviderSettings } from '~/core/settings/job-provider-settings'
import { normalizeJobTaxonomy } from '~/core/settings/job-taxonomy'
import { updateJobTaxonomy, updateSettings, useSettingsStore } from '~/core/settings/settings-store'
import { checkJobProviderForm, checkTaxonomyForm, jobProviderFormFrom, jobTaxonomyFormFrom, type JobProviderForm, type JobTaxonomyForm } from './job-intelligence-form'
import { refuseSave, runSave, type SaveState } from './save-state'

/**
 * The job-intelligence drafts. Providers are saved as part of the automation settings,
 * so the automation form's pending edits go along with them.
 */
export function useJobIntelligenceSection(automationForm: () => AutomationSettings) {
  const { t } = useI18n()
  const { settings } = useSettingsStore()
  const J = 'settings.jobIntelligence'
  const fromRecord = () => jobProviderFormFrom(normalizeJobProviderSettings(normalizeAutomationSettings(settings.value?.automationSettings).jobProviders))
  const jobProviderForm = ref<JobProviderForm>(fromRecord())
  const jobTaxonomyForm = ref<JobTaxonomyForm>(jobTaxonomyFormFrom(normalizeJobTaxonomy(settings.value?.jobTaxonomy)))
  const providerSaveState = ref<SaveState>('idle')
  const taxonomySaveState = ref<SaveState>('idle')

  watch(settings, (record) => {
    if (record?.automationSettings) jobProviderForm.value = fromRecord()
    jobTaxonomyForm.value = jobTaxonomyFormFrom(normalizeJobTaxonomy(record?.jobTaxonomy))
  })

  async function saveProviders(): Promise<void> {
    const checked = checkJobProviderForm(jobProviderForm.value)
    if (!checked.ok) return refuseSave(providerSaveState, `${t(`${J}.errors.providersInvalid`)} ${checked.collection} — ${checked.reason}`)
    await runSave(providerSaveState, () => updateSettings({ automationSettings: { ...automationForm(), jobProviders: checked.providers } }), {
      success: t(`${J}.providersSaved`),
      fallback: t(`${J}.errors.providersFailed`),
    })
  }

  async function saveTaxonomy(): Promise<void> {
    const taxonomy = checkTaxonomyForm(jobTaxonomyForm.value)
    if (!taxonomy) return refuseSave(taxonomySaveState, t(`${J}.errors.taxonomyInvalid`))
    await runSave(taxonomySaveState, () => updateJobTaxonomy({ ...taxonomy }), { success: t(`${J}.taxonomySaved`), fallback: t(`${J}.errors.taxonomyFailed`) })
  }

  return { jobProviderForm, jobTaxonomyForm, providerSaveState, taxonomySaveState, saveProviders, saveTaxonomy }
}
