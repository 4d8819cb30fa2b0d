const SHAPES: { pattern: RegExp; trim: boolean }[] = [
  { pattern: /filename\*\s*=\s*UTF-8''([^;]*)/i, trim: false },
  { pattern: /filename\s*=\s*"([^"]*)"/i, trim: false },
  { pattern: /filename\s*=\s*([^;"\s][^;]*)/i, trim: true },
]

/** The download name a Content-Disposition header gives; the extended value is kept as sent. */
export function fileNameFromContentDisposition(header: string | null | undefined, fallback: string): string {
  if (!header) return fallback
  for (const { pattern, trim } of SHAPES) {
    const raw = pattern.exec(header)?.[1]
    const value = trim ? raw?.trim() : raw
    if (value) return value
  }
  return fallback
}
