import { catalogFromGroupFiles } from '~/core/i18n/catalog-groups'
import type { MessageTree } from '~/core/i18n/catalog-tree'

/** The en-US complete catalog. */
export default catalogFromGroupFiles(import.meta.glob<MessageTree>('./*.json', { eager: true, import: 'default' }))
