/** A route query value as text: itself, the first text of a list, else "". */
export function firstQueryText(value: unknown): string {
  if (typeof value === 'string') return value
  if (Array.isArray(value) && typeof value[0] === 'string') return value[0]
  return ''
}

export function optionalQueryText(value: unknown): string | undefined {
  const text = firstQueryText(value)
  return text.length > 0 ? text : undefined
}

export function validatedQueryText<T extends string>(
  value: unknown,
  accept: (text: string) => text is T,
  fallback: T,
): T {
  const text = firstQueryText(value)
  return text.length > 0 && accept(text) ? text : fallback
}
