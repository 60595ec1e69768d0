// CRC-32 of the PNG standard: reflected polynomial 0xEDB88320, start value 0xFFFFFFFF, result
// complemented. The 256-entry table is the standard one; fifteen more tables derived from it let
// the main loop take sixteen bytes per step ("slicing by 16"), read as four 32-bit words, which
// keeps 20 MB portraits fast.

const POLY = 0xedb88320;
const SLICES = 16;

/** TABLES[k * 256 + n]: the CRC of byte n followed by k zero bytes; TABLES[0..255] is the standard table. */
const TABLES: Int32Array = (() => {
  const t = new Int32Array(256 * SLICES);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? POLY ^ (c >>> 1) : c >>> 1;
    t[n] = c;
  }
  for (let n = 0; n < 256; n++) {
    let c = t[n];
    for (let k = 1; k < SLICES; k++) {
      c = t[c & 0xff] ^ (c >>> 8);
      t[k * 256 + n] = c;
    }
  }
  return t;
})();

/** The standard 256-entry table (a copy), for tests and anyone who wants it. */
export function crcTable(): Uint32Array {
  return Uint32Array.from(TABLES.subarray(0, 256), (v) => v >>> 0);
}

/** Whether 32-bit words read from memory have their first byte lowest (every engine we target). */
const LITTLE_ENDIAN = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;

function updateBytes(crc: number, bytes: Uint8Array, start: number, end: number): number {
  const t = TABLES;
  let c = crc;
  for (let i = start; i < end; i++) c = t[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return c;
}

/**
 * Continues a running CRC over bytes[start, end). Start with `CRC32_START` (or the previous result
 * of this function) and complement the final value with `crc32Finish`; `crc32` does both.
 */
export function crc32Update(crc: number, bytes: Uint8Array, start = 0, end = bytes.length): number {
  let c = crc | 0;
  if (!LITTLE_ENDIAN || end - start < 64) return updateBytes(c, bytes, start, end);
  // Bytes up to a 4-byte boundary one at a time, then sixteen bytes per step read as four
  // aligned 32-bit words, then the tail.
  const head = Math.min(end, start + ((4 - ((bytes.byteOffset + start) & 3)) & 3));
  c = updateBytes(c, bytes, start, head);
  const words = ((end - head) >>> 4) << 2;
  const w = new Int32Array(bytes.buffer, bytes.byteOffset + head, words);
  const t = TABLES;
  for (let k = 0; k < words; k += 4) {
    const a = c ^ w[k];
    const b = w[k + 1];
    const d = w[k + 2];
    const e = w[k + 3];
    c =
      t[0xf00 + (a & 0xff)] ^
      t[0xe00 + ((a >>> 8) & 0xff)] ^
      t[0xd00 + ((a >>> 16) & 0xff)] ^
      t[0xc00 + (a >>> 24)] ^
      t[0xb00 + (b & 0xff)] ^
      t[0xa00 + ((b >>> 8) & 0xff)] ^
      t[0x900 + ((b >>> 16) & 0xff)] ^
      t[0x800 + (b >>> 24)] ^
      t[0x700 + (d & 0xff)] ^
      t[0x600 + ((d >>> 8) & 0xff)] ^
      t[0x500 + ((d >>> 16) & 0xff)] ^
      t[0x400 + (d >>> 24)] ^
      t[0x300 + (e & 0xff)] ^
      t[0x200 + ((e >>> 8) & 0xff)] ^
      t[0x100 + ((e >>> 16) & 0xff)] ^
      t[e >>> 24];
  }
  return updateBytes(c, bytes, head + words * 4, end);
}

export const CRC32_START = 0xffffffff | 0;

export function crc32Finish(crc: number): number {
  return (crc ^ -1) >>> 0;
}

/** The CRC-32 of `bytes` (or of bytes[start, end)), as an unsigned 32-bit number. */
export function crc32(bytes: Uint8Array, start = 0, end = bytes.length): number {
  return crc32Finish(crc32Update(CRC32_START, bytes, start, end));
}
