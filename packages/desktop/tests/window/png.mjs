// Reads an 8-bit RGB/RGBA PNG far enough to tell a rendered screen from a blank one.

import { inflateSync } from 'node:zlib'

export function decodePng(buffer) {
  let offset = 8
  let header
  const data = []
  while (offset < buffer.length) {
    const length = buffer.readUInt32BE(offset)
    const type = buffer.toString('ascii', offset + 4, offset + 8)
    const body = buffer.subarray(offset + 8, offset + 8 + length)
    if (type === 'IHDR') {
      header = { width: body.readUInt32BE(0), height: body.readUInt32BE(4), depth: body[8], colour: body[9] }
    } else if (type === 'IDAT') {
      data.push(body)
    }
    offset += 12 + length
  }
  if (!header || header.depth !== 8 || (header.colour !== 2 && header.colour !== 6)) {
    throw new Error(`unsupported PNG ${JSON.stringify(header)}`)
  }
  const channels = header.colour === 6 ? 4 : 3
  const stride = header.width * channels
  const raw = inflateSync(Buffer.concat(data))
  const pixels = Buffer.alloc(stride * header.height)
  for (let y = 0; y < header.height; y++) {
    const filter = raw[y * (stride + 1)]
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1))
    for (let x = 0; x < stride; x++) {
      const left = x >= channels ? pixels[y * stride + x - channels] : 0
      const up = y > 0 ? pixels[(y - 1) * stride + x] : 0
      const upLeft = y > 0 && x >= channels ? pixels[(y - 1) * stride + x - channels] : 0
      let predictor = 0
      if (filter === 1) predictor = left
      else if (filter === 2) predictor = up
      else if (filter === 3) predictor = (left + up) >> 1
      else if (filter === 4) {
        const p = left + up - upLeft
        const [pa, pb, pc] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - upLeft)]
        predictor = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft
      }
      pixels[y * stride + x] = (line[x] + predictor) & 0xff
    }
  }
  return { ...header, channels, pixels }
}

// How many different colours the image holds (sampled on a grid).
export function distinctColours(buffer, step = 2) {
  const { width, height, channels, pixels } = decodePng(buffer)
  const colours = new Set()
  for (let y = 0; y < height; y += step) {
    for (let x = 0; x < width; x += step) {
      const at = (y * width + x) * channels
      colours.add((pixels[at] << 16) | (pixels[at + 1] << 8) | pixels[at + 2])
    }
  }
  return colours.size
}
