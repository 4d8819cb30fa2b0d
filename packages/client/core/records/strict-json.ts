/**
 * A JSON reader that accepts exactly the JSON grammar: one value with only JSON
 * white space around it. Any deviation gives `undefined`; it never throws.
 */
export function parseStrictJson(text: string): unknown {
  const parser = new StrictJsonParser(text)
  try {
    parser.skipWhitespace()
    const value = parser.readValue()
    parser.skipWhitespace()
    return parser.atEnd() ? value : undefined
  } catch (error) {
    if (error instanceof StrictJsonSyntaxError) return undefined
    throw error
  }
}

class StrictJsonSyntaxError extends Error {}

const WHITESPACE = new Set([' ', '\t', '\n', '\r'])
const SIMPLE_ESCAPES: Record<string, string> = {
  '"': '"',
  '\\': '\\',
  '/': '/',
  b: '\b',
  f: '\f',
  n: '\n',
  r: '\r',
  t: '\t',
}
const NUMBER = /-?(?:0|[1-9]\d*)(?:\.\d+)?(?:[eE][+-]?\d+)?/y
const HEX4 = /^[0-9a-fA-F]{4}$/

class StrictJsonParser {
  private index = 0

  constructor(private readonly text: string) {}

  atEnd(): boolean {
    return this.index === this.text.length
  }

  skipWhitespace(): void {
    while (WHITESPACE.has(this.text[this.index] ?? '')) this.index += 1
  }

  readValue(): unknown {
    const char = this.text[this.index]
    if (char === '{') return this.readRecord()
    if (char === '[') return this.readList()
    if (char === '"') return this.readText()
    if (this.readLiteral('true')) return true
    if (this.readLiteral('false')) return false
    if (this.readLiteral('null')) return null
    return this.readNumber()
  }

  private fail(): never {
    throw new StrictJsonSyntaxError()
  }

  private expect(char: string): void {
    if (this.text[this.index] !== char) this.fail()
    this.index += 1
  }

  private readLiteral(word: string): boolean {
    if (!this.text.startsWith(word, this.index)) return false
    this.index += word.length
    return true
  }

  private readNumber(): number {
    NUMBER.lastIndex = this.index
    const match = NUMBER.exec(this.text)
    if (!match || match[0].length === 0) this.fail()
    const value = Number(match[0])
    if (!Number.isFinite(value)) this.fail()
    this.index += match[0].length
    return value
  }

  private readText(): string {
    this.expect('"')
    let result = ''
    for (;;) {
      const char = this.text[this.index]
      if (char === undefined) this.fail()
      this.index += 1
      if (char === '"') return result
      if (char.charCodeAt(0) < 0x20) this.fail()
      if (char !== '\\') {
        result += char
        continue
      }
      const escape = this.text[this.index]
      this.index += 1
      if (escape !== undefined && escape in SIMPLE_ESCAPES) {
        result += SIMPLE_ESCAPES[escape]
      } else if (escape === 'u') {
        const hex = this.text.slice(this.index, this.index + 4)
        if (!HEX4.test(hex)) this.fail()
        result += String.fromCharCode(parseInt(hex, 16))
        this.index += 4
      } else {
        this.fail()
      }
    }
  }

  private readList(): unknown[] {
    this.expect('[')
    const list: unknown[] = []
    this.skipWhitespace()
    if (this.text[this.index] === ']') {
      this.index += 1
      return list
    }
    for (;;) {
      this.skipWhitespace()
      list.push(this.readValue())
      this.skipWhitespace()
      if (this.text[this.index] === ']') {
        this.index += 1
        return list
      }
      this.expect(',')
    }
  }

  private readRecord(): Record<string, unknown> {
    this.expect('{')
    const record: Record<string, unknown> = {}
    this.skipWhitespace()
    if (this.text[this.index] === '}') {
      this.index += 1
      return record
    }
    for (;;) {
      this.skipWhitespace()
      const key = this.readText()
      this.skipWhitespace()
      this.expect(':')
      this.skipWhitespace()
      // defineProperty keeps "__proto__" an ordinary key instead of changing the prototype.
      Object.defineProperty(record, key, { value: this.readValue(), enumerable: true, writable: true, configurable: true })
      this.skipWhitespace()
      if (this.text[this.index] === '}') {
        this.index += 1
        return record
      }
      this.expect(',')
    }
  }
}
