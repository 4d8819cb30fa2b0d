import meta from './meta.json'
import common from './common.json'
import a11y from './a11y.json'
import confirmDialog from './confirmDialog.json'
import errorPage from './errorPage.json'
import nav from './nav.json'
import dashboard from './dashboard.json'
import gamificationPage from './gamificationPage.json'
import jobsPage from './jobsPage.json'
import interviewScoreCard from './interviewScoreCard.json'
import dailyChallengeCard from './dailyChallengeCard.json'
import studioDetail from './studioDetail.json'
import studiosIndex from './studiosIndex.json'
import studioAnalytics from './studioAnalytics.json'
import aiProviderCatalog from './aiProviderCatalog.json'
import setup from './setup.json'
import settings from './settings.json'
import quickFab from './quickFab.json'
import viewPlaceholder from './viewPlaceholder.json'

/** The fr-FR translations, laid over the English catalog key by key. */
export default {
  meta,
  common,
  a11y,
  confirmDialog,
  errorPage,
  nav,
  dashboard,
  gamificationPage,
  jobsPage,
  interviewScoreCard,
  dailyChallengeCard,
  studioDetail,
  studiosIndex,
  studioAnalytics,
  aiProviderCatalog,
  setup,
  settings,
  quickFab,
  viewPlaceholder,
}
