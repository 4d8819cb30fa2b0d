import { autocompletion, closeBrackets, closeBracketsKeymap, completionKeymap } from '@codemirror/autocomplete'
import { defaultKeymap, history, historyKeymap, indentWithTab } from '@codemirror/commands'
import { css } from '@codemirror/lang-css'
import { json } from '@codemirror/lang-json'
import { markdown } from '@codemirror/lang-markdown'
import { bracketMatching, foldGutter, indentOnInput } from '@codemirror/language'
import { linter, type Diagnostic } from '@codemirror/lint'
import { highlightSelectionMatches, search, searchKeymap } from '@codemirror/search'
import { EditorState, type Extension } from '@codemirror/state'
import { EditorView, drawSelection, highlightActiveLine, keymap, lineNumbers, placeholder as placeholderText } from '@codemirror/view'
import { showMinimap } from '@replit/codemirror-minimap'
import { vim } from '@replit/codemirror-vim'
import { readJson } from '~/core/records/normalizers'

export type CodeEditorMode = 'json' | 'css' | 'markdown' | 'plain'

export interface EditorOptions {
  mode: CodeEditorMode
  ariaLabel: string
  placeholder: string
  readonly: boolean
  vim: boolean
  minimap: boolean
  invalidJsonMessage: string
  onChange: (text: string) => void
}

// Colours come from the brand's style variables, so the editor follows theme and brand.
const brandTheme = EditorView.theme({
  '&': { backgroundColor: 'var(--color-base-100)', color: 'var(--color-base-content)', border: '1px solid var(--color-base-300)', borderRadius: '0.75rem' },
  '&.cm-focused': { outline: '2px solid var(--color-primary)', outlineOffset: '2px' },
  '.cm-gutters': { backgroundColor: 'var(--color-base-200)', color: 'var(--color-base-content)', border: 'none', borderRadius: '0.75rem 0 0 0.75rem' },
  '.cm-activeLine': { backgroundColor: 'var(--code-editor-active-line, color-mix(in oklch, var(--color-primary) 8%, transparent))' },
  '&.cm-focused .cm-selectionBackground, .cm-selectionBackground': {
    backgroundColor: 'var(--code-editor-selection, color-mix(in oklch, var(--color-primary) 25%, transparent))',
  },
  '.cm-cursor': { borderLeftColor: 'var(--color-primary)' },
  '.cm-panels': { backgroundColor: 'var(--color-base-200)', color: 'var(--color-base-content)' },
})

const monospace = EditorView.theme({ '.cm-content, .cm-gutters': { fontFamily: 'var(--brand-font-mono, monospace)', fontSize: '0.875rem' } })

function jsonLinter(message: string): Extension {
  return linter((view) => {
    const text = view.state.doc.toString()
    if (!text.trim() || readJson(text) !== undefined) return []
    const line = view.state.doc.line(1)
    const diagnostic: Diagnostic = { from: line.from, to: line.to, severity: 'error', message }
    return [diagnostic]
  })
}

function language(mode: CodeEditorMode, invalidJsonMessage: string): Extension {
  if (mode === 'json') return [json(), jsonLinter(invalidJsonMessage)]
  if (mode === 'css') return css()
  if (mode === 'markdown') return markdown()
  return []
}

function minimap(): Extension {
  return showMinimap.compute(['doc'], () => ({
    create: () => {
      const dom = document.createElement('div')
      return { dom }
    },
    displayText: 'blocks',
    showOverlay: 'always',
  }))
}

/** Everything an editor of the given options is made of; Vim comes first so its keys win. */
export function editorExtensions(options: EditorOptions): Extension[] {
  const code = options.mode !== 'plain'
  return [
    options.vim ? vim() : [],
    code ? lineNumbers() : [],
    code ? foldGutter() : [],
    history(),
    drawSelection(),
    indentOnInput(),
    bracketMatching(),
    closeBrackets(),
    autocompletion(),
    highlightActiveLine(),
    highlightSelectionMatches(),
    search({ top: true }),
    keymap.of([...closeBracketsKeymap, ...defaultKeymap, ...searchKeymap, ...historyKeymap, ...completionKeymap, indentWithTab]),
    EditorView.lineWrapping,
    brandTheme,
    code ? monospace : [],
    language(options.mode, options.invalidJsonMessage),
    options.minimap ? minimap() : [],
    options.placeholder ? placeholderText(options.placeholder) : [],
    EditorState.readOnly.of(options.readonly),
    EditorView.editable.of(!options.readonly),
    // An explicit tab stop: contenteditable alone is focusable, yet checkers of scrollable regions
    // only count elements that say so.
    EditorView.contentAttributes.of({ 'aria-label': options.ariaLabel, role: 'textbox', 'aria-multiline': 'true', tabindex: '0' }),
    EditorView.updateListener.of((update) => {
      if (update.docChanged) options.onChange(update.state.doc.toString())
    }),
  ]
}
