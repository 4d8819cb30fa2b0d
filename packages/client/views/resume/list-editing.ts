/** Edits of a list panel: each gives a fresh list, so the form above replaces its copy whole. */
export interface ListEdits<T> {
  change: <K extends keyof T>(index: number, key: K, value: T[K]) => void
  add: (item: T) => void
  remove: (index: number) => void
}

export function listEdits<T extends object>(current: () => readonly T[], emit: (items: T[]) => void): ListEdits<T> {
  return {
    change: (index, key, value) => emit(current().map((item, position) => (position === index ? { ...item, [key]: value } : { ...item }))),
    add: (item) => emit([...current().map((entry) => ({ ...entry })), item]),
    remove: (index) => emit(current().filter((_, position) => position !== index).map((entry) => ({ ...entry }))),
  }
}
