import meta from './meta.json'
import common from './common.json'
import editor from './editor.json'
import a11y from './a11y.json'
import layout from './layout.json'
import apiErrors from './apiErrors.json'
import confirmDialog from './confirmDialog.json'
import errorPage from './errorPage.json'
import nav from './nav.json'
import dashboard from './dashboard.json'
import gamificationPage from './gamificationPage.json'
import jobsPage from './jobsPage.json'
import resumePage from './resumePage.json'
import interviewScoreCard from './interviewScoreCard.json'
import dailyChallengeCard from './dailyChallengeCard.json'
import xpBar from './xpBar.json'
import jobDetail from './jobDetail.json'
import studioDetail from './studioDetail.json'
import studiosIndex from './studiosIndex.json'
import studioAnalytics from './studioAnalytics.json'
import automation from './automation.json'
import aiProviderCatalog from './aiProviderCatalog.json'
import setup from './setup.json'
import settings from './settings.json'
import quickFab from './quickFab.json'
import workspaceSearch from './workspaceSearch.json'
import viewPlaceholder from './viewPlaceholder.json'

/** The en-US complete catalog. */
export default {
  meta,
  common,
  editor,
  a11y,
  layout,
  apiErrors,
  confirmDialog,
  errorPage,
  nav,
  dashboard,
  gamificationPage,
  jobsPage,
  resumePage,
  interviewScoreCard,
  dailyChallengeCard,
  xpBar,
  jobDetail,
  studioDetail,
  studiosIndex,
  studioAnalytics,
  automation,
  aiProviderCatalog,
  setup,
  settings,
  quickFab,
  workspaceSearch,
  viewPlaceholder,
}
