import { catalogFromGroupFiles } from '~/core/i18n/catalog-groups'
import type { MessageTree } from '~/core/i18n/catalog-tree'

/** The ja-JP translations, laid over the English catalog key by key. */
export default catalogFromGroupFiles(import.meta.glob<MessageTree>('./*.json', { eager: true, import: 'default' }))
