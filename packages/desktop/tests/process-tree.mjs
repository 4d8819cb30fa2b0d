// The processes a program started, and theirs in turn, read from /proc (Linux).

import { readFileSync, readdirSync } from 'node:fs'

// The process ids below `pid`, each child before its own children.
export function descendants(pid) {
  const found = []
  const visit = (id) => {
    // Each thread lists the children it started, and a process may start them off its main thread.
    const children = threads(id).flatMap((thread) => readOrEmpty(`/proc/${id}/task/${thread}/children`).split(' '))
    for (const child of children.filter(Boolean).map(Number)) {
      found.push(child)
      visit(child)
    }
  }
  visit(pid)
  return found
}

// A process or thread may end while it is read.
function threads(pid) {
  try {
    return readdirSync(`/proc/${pid}/task`)
  } catch {
    return []
  }
}

function readOrEmpty(file) {
  try {
    return readFileSync(file, 'utf8')
  } catch {
    return ''
  }
}
