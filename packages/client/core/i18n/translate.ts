import { useLocalization } from './localization'

/** Catalog text for code outside components (stores, services). */
export function translate(key: string, named: Record<string, unknown> = {}): string {
  return useLocalization().global.t(key, named)
}
