// The processes a program started, and theirs in turn, read from /proc (Linux).

import { readFileSync } from 'node:fs'

// The process ids below `pid`, each child before its own children.
export function descendants(pid) {
  const found = []
  const visit = (id) => {
    let children = ''
    try {
      children = readFileSync(`/proc/${id}/task/${id}/children`, 'utf8')
    } catch {
      return
    }
    for (const child of children.split(' ').filter(Boolean).map(Number)) {
      found.push(child)
      visit(child)
    }
  }
  visit(pid)
  return found
}
