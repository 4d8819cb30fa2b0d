import type { GroupFiles } from '~/core/i18n/catalogs'
import type { MessageTree } from '~/core/i18n/catalog-tree'

/** This locale's catalog: its group files (`./jobsPage.json` is group `jobsPage`), each loaded on demand. */
export default import.meta.glob<MessageTree>('./*.json', { import: 'default' }) satisfies GroupFiles
