import type { GroupFiles } from '~/core/i18n/catalogs'
import type { MessageTree } from '~/core/i18n/catalog-tree'
import members from 'virtual:catalog-parts/ja-JP'

/**
 * This locale's catalog: its group files (`./jobsPage.json` is group `jobsPage`) and the members
 * of its split groups (`./settings.aiProviders.json`), each loaded on demand.
 */
export default { ...import.meta.glob<MessageTree>('./*.json', { import: 'default' }), ...members } satisfies GroupFiles
