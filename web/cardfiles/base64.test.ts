import { describe, expect, it } from 'vitest';
import { Base64Error, decodeBase64, decodeBase64Bytes, encodeBase64, encodeBase64Bytes } from './base64';

const bytesOf = (s: string): Uint8Array => Uint8Array.from(s, (c) => c.charCodeAt(0));
const textOf = (b: Uint8Array): string => Array.from(b, (x) => String.fromCharCode(x)).join('');

describe('encodeBase64', () => {
  it.each([
    ['', ''],
    ['f', 'Zg=='],
    ['fo', 'Zm8='],
    ['foo', 'Zm9v'],
    ['foob', 'Zm9vYg=='],
    ['fooba', 'Zm9vYmE='],
    ['foobar', 'Zm9vYmFy'],
    ['\xff\xfe\xfd', '//79'],
    ['\xfb\xff', '+/8='],
  ])('encodes %j as %j', (input, expected) => {
    expect(encodeBase64(bytesOf(input))).toBe(expected);
    expect(textOf(encodeBase64Bytes(bytesOf(input)))).toBe(expected);
  });

  it('agrees with the platform for every byte value and many lengths', () => {
    const data = new Uint8Array(1000);
    for (let i = 0; i < data.length; i++) data[i] = (i * 97 + 31) & 0xff;
    for (let n = 0; n < 40; n++) {
      const slice = data.subarray(n * 7, n * 7 + n * 3 + (n % 3));
      expect(encodeBase64(slice)).toBe(Buffer.from(slice).toString('base64'));
    }
  });
});

describe('decodeBase64', () => {
  it.each([
    ['Zm9vYmFy', 'foobar'],
    ['Zm9vYg==', 'foob'],
    ['Zm9vYg', 'foob'], // padding may be missing
    ['Zm9vYmE=', 'fooba'],
    ['Zm9vYmE', 'fooba'],
    ['', ''],
    [' Zm9v\r\nYmFy\t', 'foobar'], // white space anywhere is ignored
    ['Zm\x0c9vYg = =', 'foob'],
    ['Zm9vYg==\n', 'foob'],
    ['//79', '\xff\xfe\xfd'],
  ])('decodes %j', (input, expected) => {
    expect(textOf(decodeBase64(input))).toBe(expected);
    expect(textOf(decodeBase64Bytes(bytesOf(input)))).toBe(expected);
  });

  it.each([
    ['Z', 'a single stray character'],
    ['Zm9vY', 'a single stray character after a group'],
    ['Zm9vYg=', 'padding that does not complete four'],
    ['Zm9vYmE==', 'too much padding'],
    ['Zm9=vYmE', 'a digit after the padding'],
    ['Zg===', 'three padding characters'],
    ['====', 'padding alone'],
    ['Zm9v-YmFy', 'the URL-safe alphabet'],
    ['Zm9v_YmFy', 'the URL-safe alphabet'],
    ['Zm9v\u00a0YmFy', 'a non-ASCII space'],
    ['Zm9v\u2028', 'a character above U+00FF'],
    ['Zm9v\x0b', 'a vertical tab'],
  ])('rejects %j (%s)', (input) => {
    expect(() => decodeBase64(input)).toThrow(Base64Error);
  });

  it('decodes in place over its own text exactly as into a new buffer', () => {
    const all = Uint8Array.from({ length: 600 }, (_, i) => (i * 13 + 5) & 0xff);
    for (const n of [0, 1, 2, 3, 4, 5, 299, 300, 600]) {
      const text = encodeBase64(all.subarray(0, n));
      for (const variant of [text, text.replace(/=+$/, ''), ` ${text.slice(0, 7)}\n${text.slice(7)} `]) {
        const held = bytesOf('xx' + variant);
        const decoded = decodeBase64Bytes(held, 2, held.length, true);
        expect(decoded).toEqual(all.subarray(0, n));
        expect(decoded.buffer).toBe(held.buffer);
      }
    }
  });

  it('round-trips every byte value', () => {
    const all = Uint8Array.from({ length: 256 * 3 + 1 }, (_, i) => (i * 7) & 0xff);
    for (const n of [0, 1, 2, 3, 4, 255, 256, all.length]) {
      expect(decodeBase64(encodeBase64(all.subarray(0, n)))).toEqual(all.subarray(0, n));
    }
  });
});
