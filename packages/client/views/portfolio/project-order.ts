import type { PortfolioProject } from './portfolio-record'

export type MoveDirection = 'up' | 'down'

/** Whether the project can move that way in the full list. */
export function canMoveProject(projects: readonly PortfolioProject[], id: string | undefined, direction: MoveDirection): boolean {
  const index = projects.findIndex((project) => project.id === id)
  if (index < 0) return false
  const target = direction === 'up' ? index - 1 : index + 1
  return target >= 0 && target < projects.length
}

/**
 * The ids of the full, unfiltered list after swapping the project with its neighbour;
 * nothing when the move is impossible.
 */
export function movedProjectIds(projects: readonly PortfolioProject[], id: string, direction: MoveDirection): string[] | undefined {
  if (!canMoveProject(projects, id, direction)) return undefined
  const order = [...projects]
  const index = order.findIndex((project) => project.id === id)
  const target = direction === 'up' ? index - 1 : index + 1
  ;[order[index], order[target]] = [order[target]!, order[index]!]
  return order.flatMap((project) => (project.id?.trim() ? [project.id] : []))
}
