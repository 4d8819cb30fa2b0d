// The catalogs arrive precompiled, so the message compiler is left out of the entry script and
// loaded only for texts that arrive as plain strings: the brand's content overrides. Its
// self-contained browser build is imported (the development one: it reports syntax errors),
// because vue-i18n's runtime names the package's own module for its error codes, and
// importing that module here would pull the whole compiler into the entry script.
import { baseCompile } from '@intlify/message-compiler/dist/message-compiler.esm-browser.js'
import { isBranch, type MessageTree } from './catalog-tree'

/** The characters message syntax gives a meaning; each is written as a literal to show as typed. */
const SYNTAX = /[{}@|]/g

function compileText(text: string): unknown {
  let failed = false
  const compiled = baseCompile(text, { jit: true, location: false, onError: () => (failed = true) })
  if (!failed) return compiled.ast
  // A text that is not valid message syntax (a lone brace, say) is shown as it was written.
  return baseCompile(text.replace(SYNTAX, (character) => `{'${character}'}`), { jit: true, location: false }).ast
}

/** A copy of the tree with every plain-string message compiled to the form the runtime evaluates. */
export function compileTextMessages(tree: MessageTree): MessageTree {
  const compiled: MessageTree = {}
  for (const [key, value] of Object.entries(tree)) {
    compiled[key] = typeof value === 'string' ? compileText(value) : isBranch(value) ? compileTextMessages(value) : value
  }
  return compiled
}
