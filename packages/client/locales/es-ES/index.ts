import meta from './meta.json'
import common from './common.json'
import a11y from './a11y.json'
import apiErrors from './apiErrors.json'
import confirmDialog from './confirmDialog.json'
import errorPage from './errorPage.json'
import nav from './nav.json'
import dashboard from './dashboard.json'
import resumePage from './resumePage.json'
import automation from './automation.json'
import aiProviderCatalog from './aiProviderCatalog.json'
import setup from './setup.json'
import settings from './settings.json'
import quickFab from './quickFab.json'
import viewPlaceholder from './viewPlaceholder.json'

/** The es-ES translations, laid over the English catalog key by key. */
export default {
  meta,
  common,
  a11y,
  apiErrors,
  confirmDialog,
  errorPage,
  nav,
  dashboard,
  resumePage,
  automation,
  aiProviderCatalog,
  setup,
  settings,
  quickFab,
  viewPlaceholder,
}
