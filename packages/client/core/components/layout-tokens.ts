export const WIDTH_TOKENS = {
  shell: 'w-full',
  narrow: 'mx-auto w-full max-w-[42rem]',
  content: 'mx-auto w-full max-w-[80rem]',
  wide: 'mx-auto w-full max-w-[1536px]',
} as const

export const SPACING_TOKENS = {
  compact: 'space-y-4',
  comfortable: 'space-y-6',
  relaxed: 'space-y-8',
} as const

export const MODAL_SIZE_TOKENS = {
  compact: 'w-full max-w-[42rem]',
  standard: 'w-11/12 max-w-[56rem]',
  wide: 'w-11/12 max-w-[64rem]',
  full: 'w-11/12 max-w-[1280px]',
} as const

// Class names are spelled out whole so the stylesheet generator can find them.
const FIT_280 = 'grid-cols-[repeat(auto-fit,minmax(min(280px,100%),1fr))]'
const FIT_300 = 'grid-cols-[repeat(auto-fit,minmax(min(300px,100%),1fr))]'
const FIT_220 = 'grid-cols-[repeat(auto-fit,minmax(min(220px,100%),1fr))]'
const FILL_200 = 'grid-cols-[repeat(auto-fill,minmax(min(200px,100%),1fr))]'
const FILL_180 = 'grid-cols-[repeat(auto-fill,minmax(min(180px,100%),1fr))]'

export const GRID_TOKENS = {
  single: 'grid-cols-1 gap-4',
  twoColumn: `${FIT_280} gap-4`,
  twoColumnSm: `${FIT_280} gap-4`,
  twoColumnXlGap4: `${FIT_280} gap-4`,
  twoColumnSmGap2: `${FIT_280} gap-2`,
  twoColumnMdGap3: `${FIT_280} gap-3`,
  twoColumnMdGap6: `${FIT_280} gap-6`,
  twoColumnXl: `${FIT_280} gap-6`,
  twoColumnWide: `${FIT_300} gap-6`,
  split: `${FIT_300} gap-6`,
  twoToFour: `${FILL_200} gap-4`,
  twoToFourLg: `${FILL_200} gap-4`,
  bento: `${FILL_200} gap-6`,
  threeColumnWide: `${FIT_220} gap-3`,
  threeColumn: `${FIT_220} gap-4`,
  threeColumnMd: `${FIT_220} gap-4`,
  threeColumnResponsive: `${FIT_220} gap-4`,
  threeColumnLgGap4: `${FIT_220} gap-4`,
  threeColumnLg: `${FIT_220} gap-6`,
  threeColumnLgFromMd: `${FIT_220} gap-6`,
  threeColumnMdGap6: `${FIT_220} gap-6`,
  threeColumnXlGap6: `${FIT_220} gap-6`,
  fourColumn: `${FILL_180} gap-3`,
  fourColumnLg: `${FILL_180} gap-3`,
  fourColumnLgGap4: `${FILL_180} gap-4`,
  fourColumnFromTwo: `${FILL_180} gap-4`,
  sidebar: 'grid-cols-1 gap-6 lg:flex lg:items-start',
  chatSplit: 'grid-cols-1 gap-4 h-full xl:grid-cols-[minmax(0,1fr)_22rem]',
  providersSplit: 'grid-cols-1 gap-4 xl:grid-cols-[1.35fr_1fr]',
} as const

export type WidthToken = keyof typeof WIDTH_TOKENS
export type SpacingToken = keyof typeof SPACING_TOKENS
export type ModalSizeToken = keyof typeof MODAL_SIZE_TOKENS
export type GridToken = keyof typeof GRID_TOKENS
