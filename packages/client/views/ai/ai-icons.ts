/** Outline icons (24 units, stroke 1.5) of the AI views, drawn with AppIcon's `path`. */
export const AI_ICON_PATHS = {
  microphone: 'M12 15a3 3 0 0 0 3-3V6a3 3 0 0 0-6 0v6a3 3 0 0 0 3 3zM6 11a6 6 0 0 0 12 0M12 17v4M9 21h6',
  stop: 'M7 7h10v10H7z',
  speaker: 'M4 10v4h4l5 4V6L8 10H4zM16.5 9a4 4 0 0 1 0 6M18.5 6.5a7.5 7.5 0 0 1 0 11',
  replay: 'M4 4v5h5M4.5 15a8 8 0 1 0 1.3-7.6L4 9',
  assistant: 'M8 3h8M12 3v3M6 6h12a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H6a2 2 0 0 1-2-2V8a2 2 0 0 1 2-2zM9 11h.01M15 11h.01M9 15h6',
  trash: 'M4 7h16M10 11v6M14 11v6M6 7l1 13h10l1-13M9 7V4h6v3',
  settings: 'M12 15a3 3 0 1 0 0-6 3 3 0 0 0 0 6zM19 12l2-1-1-3-2 .3-1.4-1.4L16.9 5 14 4l-1 2h-2L10 4 7.1 5l.3 2L6 8.4 4 8l-1 3 2 1-2 1 1 3 2-.3 1.4 1.4-.3 2 2.9 1 1-2h2l1 2 2.9-1-.3-2 1.4-1.4 2 .3 1-3-2-1z',
  cloud: 'M7 18h10a4 4 0 0 0 .5-8A6 6 0 0 0 6 9.5 4.3 4.3 0 0 0 7 18z',
  chip: 'M8 8h8v8H8zM10 4v4M14 4v4M10 16v4M14 16v4M4 10h4M4 14h4M16 10h4M16 14h4',
} as const
