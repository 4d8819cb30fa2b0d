const EXTENDED = /filename\*\s*=\s*UTF-8''([^;]*)/i
const QUOTED = /filename\s*=\s*"([^"]*)"/i
const PLAIN = /filename\s*=\s*([^;]*)/i

/** The download name a Content-Disposition header gives; the extended value is kept as sent. */
export function fileNameFromContentDisposition(header: string | null | undefined, fallback: string): string {
  if (!header) return fallback
  for (const shape of [EXTENDED, QUOTED, PLAIN]) {
    const value = shape.exec(header)?.[1]?.trim()
    if (value) return value
  }
  return fallback
}
