import { describe, expect, it } from 'vitest';
import { crc32, crc32Finish, crc32Update, crcTable, CRC32_START } from './crc32';

const ascii = (s: string): Uint8Array => new TextEncoder().encode(s);

/** The textbook bit-by-bit CRC-32, as a reference for the sliced one. */
function referenceCrc(bytes: Uint8Array): number {
  let c = 0xffffffff;
  for (const b of bytes) {
    c ^= b;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  }
  return (c ^ 0xffffffff) >>> 0;
}

describe('crc32', () => {
  it.each([
    ['', 0x00000000],
    ['a', 0xe8b7be43],
    ['123456789', 0xcbf43926],
    ['The quick brown fox jumps over the lazy dog', 0x414fa339],
    ['IEND', 0xae426082],
  ])('CRC-32 of %j is %s', (text, expected) => {
    expect(crc32(ascii(text))).toBe(expected);
  });

  it('has the standard table', () => {
    const table = crcTable();
    expect(table.length).toBe(256);
    expect(table[1]).toBe(0x77073096);
    expect(table[255]).toBe(0x2d02ef8d);
  });

  it('matches the bit-by-bit CRC for every length and alignment around the word and 16-byte strides', () => {
    const data = new Uint8Array(300);
    for (let i = 0; i < data.length; i++) data[i] = (i * 167 + 13) & 0xff;
    for (let start = 0; start < 20; start++) {
      for (let end = start; end <= 200; end++) {
        expect(crc32(data, start, end)).toBe(referenceCrc(data.subarray(start, end)));
      }
    }
  });

  it('continues across pieces', () => {
    const data = ascii('123456789');
    const running = crc32Update(crc32Update(CRC32_START, data, 0, 4), data, 4);
    expect(crc32Finish(running)).toBe(0xcbf43926);
  });
});
