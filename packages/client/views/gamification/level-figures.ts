import { FULL_SCALE } from '~/core/state/constants'
import { levelForXp } from './level-table'

export interface DashboardLevelFigures {
  /** 0–100 towards the next level. */
  levelProgress: number
  xpIntoLevel: number
  xpTarget: number
}

/** XP counted from the current level's minimum, as the dashboard card shows it. */
export function dashboardLevelFigures(xp: number | undefined): DashboardLevelFigures {
  if (xp === undefined) return { levelProgress: 0, xpIntoLevel: 0, xpTarget: FULL_SCALE }
  const { level, nextLevel, progress } = levelForXp(xp)
  return {
    levelProgress: Math.round(progress * FULL_SCALE),
    xpIntoLevel: Math.max(0, xp - level.minXp),
    xpTarget: Math.max(1, nextLevel ? nextLevel.minXp - level.minXp : xp - level.minXp),
  }
}

export interface HubLevelFigures {
  levelProgress: number
  /** The next level's minimum; the XP itself at the top level. */
  xpTarget: number
  xpUntilNextLevel: number
  atTopLevel: boolean
}

/** Total XP against the next level's minimum, as the hub shows it. */
export function hubLevelFigures(xp: number | undefined): HubLevelFigures {
  if (xp === undefined) return { levelProgress: 0, xpTarget: FULL_SCALE, xpUntilNextLevel: 0, atTopLevel: false }
  const { nextLevel, progress } = levelForXp(xp)
  return {
    levelProgress: Math.round(progress * FULL_SCALE),
    xpTarget: nextLevel ? nextLevel.minXp : xp,
    xpUntilNextLevel: nextLevel ? Math.max(0, nextLevel.minXp - xp) : 0,
    atTopLevel: !nextLevel,
  }
}
