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

// The program name the kernel keeps for a process (at most 15 characters); empty once it ended.
export function commandName(pid) {
  return readOrEmpty(`/proc/${pid}/comm`).trimEnd()
}

// The environment a process was started with, as `NAME=value` entries.
export function environmentOf(pid) {
  return readOrEmpty(`/proc/${pid}/environ`).split('\0').filter(Boolean)
}

// The processes whose environment holds `entry` (`NAME=value`): a program's helpers inherit
// its environment even once they outlive it and are no longer its descendants.
export function processesWithEnvironment(entry) {
  return readdirSync('/proc')
    .filter((name) => /^\d+$/.test(name))
    .filter((pid) => environmentOf(pid).includes(entry))
    .map(Number)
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
