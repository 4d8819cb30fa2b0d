export const REDACTION_MARK = '[redacted]'

/**
 * Secret shapes, most specific first: at each position the first shape that matches
 * wins, so a project key is not cut short by the general key shape.
 */
const SECRET_SHAPES = [
  /sk-proj-[A-Za-z0-9_-]{8,}/,
  /sk-ant-[A-Za-z0-9_-]{8,}/,
  /sk-[A-Za-z0-9_-]{16,}/,
  /AIza[A-Za-z0-9_-]{20,}/,
  /hf_[A-Za-z0-9]{16,}/,
  /gsk_[A-Za-z0-9]{16,}/,
  /korvane_[A-Za-z0-9_-]{16,}/,
  /[Bb]earer\s+[A-Za-z0-9._~+/-]{12,}={0,2}/,
]

const SECRET_PATTERN = new RegExp(SECRET_SHAPES.map((shape) => shape.source).join('|'), 'g')

export function redactSecrets(text: string): string {
  return text.replace(SECRET_PATTERN, REDACTION_MARK)
}
