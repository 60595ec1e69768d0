// Test support (not used by the app): real, valid PNG files built byte by byte, so tests and
// benchmarks in Node and in the browser share one fixture. The image data is a zlib stream of
// stored (uncompressed) deflate blocks, which every decoder and pngcheck accept.

import { writePngChunks, type PngChunk } from './pngChunks';

function u32(v: number): number[] {
  return [(v >>> 24) & 0xff, (v >>> 16) & 0xff, (v >>> 8) & 0xff, v & 0xff];
}

/** An IHDR chunk for an 8-bit truecolour (RGB) image. */
export function ihdrChunk(width: number, height: number): PngChunk {
  return { name: 'IHDR', data: new Uint8Array([...u32(width), ...u32(height), 8, 2, 0, 0, 0]) };
}

/** A zlib stream holding `raw` in stored deflate blocks. */
export function zlibStored(raw: Uint8Array): Uint8Array {
  const blocks = Math.max(1, Math.ceil(raw.length / 65535));
  const out = new Uint8Array(2 + blocks * 5 + raw.length + 4);
  out[0] = 0x78;
  out[1] = 0x01;
  let o = 2;
  for (let b = 0; b < blocks; b++) {
    const start = b * 65535;
    const len = Math.min(65535, raw.length - start);
    out[o] = b === blocks - 1 ? 1 : 0;
    out[o + 1] = len & 0xff;
    out[o + 2] = len >>> 8;
    out[o + 3] = ~len & 0xff;
    out[o + 4] = (~len >>> 8) & 0xff;
    out.set(raw.subarray(start, start + len), o + 5);
    o += 5 + len;
  }
  let a = 1;
  let s = 0;
  for (let i = 0; i < raw.length; i++) {
    a = (a + raw[i]) % 65521;
    s = (s + a) % 65521;
  }
  out.set(u32(((s << 16) | a) >>> 0), o);
  return out;
}

/** The raw scanlines (filter byte 0, then RGB) of a small diagonal gradient. */
export function gradientScanlines(width: number, height: number): Uint8Array {
  const row = 1 + width * 3;
  const raw = new Uint8Array(row * height);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const p = y * row + 1 + x * 3;
      raw[p] = (x * 255) / Math.max(1, width - 1);
      raw[p + 1] = (y * 255) / Math.max(1, height - 1);
      raw[p + 2] = 128;
    }
  }
  return raw;
}

export interface TestPngOptions {
  readonly width?: number;
  readonly height?: number;
  /** Chunks placed between IHDR and IDAT. */
  readonly afterIhdr?: readonly PngChunk[];
  /** Chunks placed between IDAT and IEND. */
  readonly beforeIend?: readonly PngChunk[];
}

/** The chunks of a small valid RGB PNG. */
export function testPngChunks(options: TestPngOptions = {}): PngChunk[] {
  const width = options.width ?? 16;
  const height = options.height ?? 24;
  return [
    ihdrChunk(width, height),
    ...(options.afterIhdr ?? []),
    { name: 'IDAT', data: zlibStored(gradientScanlines(width, height)) },
    ...(options.beforeIend ?? []),
    { name: 'IEND', data: new Uint8Array(0) },
  ];
}

/** A small valid RGB PNG file. */
export function testPng(options: TestPngOptions = {}): Uint8Array<ArrayBuffer> {
  return writePngChunks(testPngChunks(options));
}
