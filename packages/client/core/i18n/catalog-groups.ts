import type { MessageTree } from './catalog-tree'

/**
 * A locale's catalog from its folder of group files, each file one group named after it
 * (`./jobsPage.json` → `jobsPage`), so adding a group is adding its file.
 */
export function catalogFromGroupFiles(files: Record<string, MessageTree>): MessageTree {
  return Object.fromEntries(
    Object.entries(files).map(([path, group]) => [path.slice(path.lastIndexOf('/') + 1, -'.json'.length), group]),
  )
}
