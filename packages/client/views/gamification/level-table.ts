/** Minimum XP of each level, level 1 first; a level is reached when XP is at least its minimum. */
export const LEVEL_MINIMUM_XP = [0, 100, 250, 500, 850, 1300, 1900, 2700, 3800, 5200] as const

export interface LevelRow {
  level: number
  minXp: number
}

export interface LevelStanding {
  level: LevelRow
  /** The following row; nothing at the top level. */
  nextLevel?: LevelRow
  /** Share of the way from this level's minimum to the next one's (1 at the top level). */
  progress: number
}

const ROWS: readonly LevelRow[] = LEVEL_MINIMUM_XP.map((minXp, index) => ({ level: index + 1, minXp }))

/** The highest level whose minimum is at most `xp` (level 1 for anything lower). */
export function levelForXp(xp: number): LevelStanding {
  const index = ROWS.findLastIndex((row) => xp >= row.minXp)
  const level = ROWS[Math.max(0, index)]!
  const nextLevel = ROWS[level.level]
  if (!nextLevel) return { level, progress: 1 }
  // XP below zero sits at the start of level 1, not before it.
  return { level, nextLevel, progress: Math.max(0, xp - level.minXp) / (nextLevel.minXp - level.minXp) }
}
