/** Blocks of the block editor's text are separated by a blank line. */
export const BLOCK_SEPARATOR = '\n\n'

function escapeHtml(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
}

/** Plain text as editor paragraphs: one per block, single line breaks kept inside a block. */
export function blocksToHtml(text: string): string {
  return text
    .split(/\n{2,}/)
    .map((block) => `<p>${escapeHtml(block).replace(/\n/g, '<br>')}</p>`)
    .join('')
}
