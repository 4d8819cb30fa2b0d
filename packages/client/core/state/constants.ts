/** Shared numeric constants: one definition each. */
export const MS_PER_SECOND = 1000
export const SECONDS_PER_MINUTE = 60
export const SECONDS_PER_HOUR = 3600
export const SECONDS_PER_DAY = 86400
export const SECONDS_PER_WEEK = 604800
export const SECONDS_PER_30_DAYS = 2592000
export const MS_PER_MINUTE = 60000
export const MS_PER_HOUR = 3600000
export const MS_PER_DAY = 24 * MS_PER_HOUR

export const FULL_SCALE = 100

export const SKELETON_LINES = { compact: 3, short: 4, medium: 5, long: 6, form: 8 } as const

export const INTERVIEW_SOCKET_OPEN_WAIT_MS = 1500
export const INTERVIEW_FEEDBACK_WAIT_MS = 20000

export const SECTION_VISIBILITY_THRESHOLDS = [0.1, 0.3, 0.5, 0.8] as const

export const RESUME_BUILD_PROGRESS = { answeringBase: 25, answeringSpan: 50, generating: 50 } as const

export const LONGEST_LONG_TEXT = 2000
export const HIGHEST_PRIORITY = 1000

export const THEME_COOKIE_MAX_AGE_SECONDS = 365 * SECONDS_PER_DAY
