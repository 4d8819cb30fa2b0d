/** 24-unit outline icons (stroke 1.5) of the shared components, by name. */
export const ICON_PATHS = {
  IconBolt: 'M13 3 5 14h6l-1 7 8-11h-6l1-7z',
  IconCheckCircle: 'M12 21a9 9 0 1 0 0-18 9 9 0 0 0 0 18zM8.5 12.5l2.5 2.5 4.5-5',
  IconDocumentText: 'M6 3h8l4 4v14H6zM14 3v4h4M9 12h6M9 16h6',
  IconGlobe:
    'M12 21a9 9 0 1 0 0-18 9 9 0 0 0 0 18zM3 12h18M12 3c2.5 2.5 3.5 5.5 3.5 9s-1 6.5-3.5 9c-2.5-2.5-3.5-5.5-3.5-9s1-6.5 3.5-9z',
  IconInfoCircle: 'M12 21a9 9 0 1 0 0-18 9 9 0 0 0 0 18zM12 11v5M12 8h.01',
  IconPencil: 'M4 20h4L19 9l-4-4L4 16v4zM13.5 6.5l4 4',
  IconRefresh: 'M4 4v5h5M20 20v-5h-5M5.5 15a7 7 0 0 0 12.5 2M18.5 9A7 7 0 0 0 6 7',
  IconSearch: 'M10.5 17a6.5 6.5 0 1 0 0-13 6.5 6.5 0 0 0 0 13zM15.5 15.5 20 20',
  IconSend: 'M4 12 20 4l-5 16-3-7-8-1zM12 13l8-9',
  IconSparkles:
    'M12 3l1.8 4.7 4.7 1.8-4.7 1.8L12 16l-1.8-4.7-4.7-1.8 4.7-1.8zM18 15l.8 2.2L21 18l-2.2.8L18 21l-.8-2.2L15 18l2.2-.8z',
  IconDownload: 'M12 4v11M7.5 10.5 12 15l4.5-4.5M5 19h14',
  IconPlus: 'M12 5v14M5 12h14',
  IconArrowLeft: 'M19 12H5M11 6l-6 6 6 6',
  IconExternalLink: 'M14 4h6v6M20 4l-9 9M18 14v5a1 1 0 0 1-1 1H5a1 1 0 0 1-1-1V7a1 1 0 0 1 1-1h5',
  IconChevronDown: 'M6 9l6 6 6-6',
  IconLightbulb: 'M9 18h6M10 21h4M12 3a6 6 0 0 0-3.5 10.9c.6.5 1 1.2 1 2.1h5c0-.9.4-1.6 1-2.1A6 6 0 0 0 12 3z',
  CloseIcon: 'M6 6l12 12M18 6 6 18',
  IconWarning: 'M12 4 3 20h18L12 4zM12 10v4M12 17h.01',
  IconXCircle: 'M12 21a9 9 0 1 0 0-18 9 9 0 0 0 0 18zM9 9l6 6M15 9l-6 6',
  IconSun: 'M12 16a4 4 0 1 0 0-8 4 4 0 0 0 0 8zM12 2v2M12 20v2M4.9 4.9l1.4 1.4M17.7 17.7l1.4 1.4M2 12h2M20 12h2M4.9 19.1l1.4-1.4M17.7 6.3l1.4-1.4',
  IconMoon: 'M20 14.5A8 8 0 0 1 9.5 4a8 8 0 1 0 10.5 10.5z',
  IconMenu: 'M4 6h16M4 12h16M4 18h16',
  IconUser: 'M12 12a4 4 0 1 0 0-8 4 4 0 0 0 0 8zM5 20a7 7 0 0 1 14 0',
  IconChevronDoubleLeft: 'M11 17l-5-5 5-5M18 17l-5-5 5-5',
} as const

export type IconName = keyof typeof ICON_PATHS

export function isIconName(value: string): value is IconName {
  return value in ICON_PATHS
}
