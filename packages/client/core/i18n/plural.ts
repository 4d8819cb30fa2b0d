/** Two variants: the first for exactly one, the second otherwise; more: min(|count|, 2). */
export function pluralIndex(count: number, variants: number): number {
  if (variants === 2) return count === 1 ? 0 : 1
  return Math.min(Math.abs(Math.trunc(count)), 2, Math.max(variants - 1, 0))
}
