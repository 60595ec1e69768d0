// Base64 with the standard alphabet (`+`, `/`, `=` padding), working on bytes so that large card
// texts never become per-character strings.
//
// Decoding follows the card chunk rules (the "forgiving" base64 of the web platform):
// ASCII white space (tab, line feed, form feed, carriage return, space) anywhere is ignored; the
// `=` padding may be missing, but when present it must complete the length to a multiple of four
// and nothing but white space may follow it; any other character outside the alphabet, or a length
// that leaves a single stray character, fails.

const ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';

/** Character code of each of the 64 digits. */
const ENC = new Uint8Array(64);
/** Value of each byte: 0..63 a digit, WS white space, PAD `=`, BAD anything else. */
const DEC = new Uint8Array(256);
const WS = 0xfe;
const PAD = 0xfd;
const BAD = 0xff;
DEC.fill(BAD);
for (let i = 0; i < 64; i++) {
  ENC[i] = ALPHABET.charCodeAt(i);
  DEC[ENC[i]] = i;
}
for (const c of [0x09, 0x0a, 0x0c, 0x0d, 0x20]) DEC[c] = WS;
DEC[0x3d] = PAD;

export class Base64Error extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'Base64Error';
  }
}

/** Length of the padded base64 text of `byteLength` bytes. */
export function base64Length(byteLength: number): number {
  return Math.ceil(byteLength / 3) * 4;
}

/**
 * Writes the padded base64 text of `bytes` as ASCII bytes into `out` at `offset` (which must have
 * room for `base64Length(bytes.length)` bytes). Returns the offset after the last byte written.
 */
export function encodeBase64Into(bytes: Uint8Array, out: Uint8Array, offset = 0): number {
  const e = ENC;
  const n = bytes.length;
  const whole = n - (n % 3);
  let j = offset;
  let i = 0;
  for (; i < whole; i += 3) {
    const v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out[j] = e[v >>> 18];
    out[j + 1] = e[(v >>> 12) & 63];
    out[j + 2] = e[(v >>> 6) & 63];
    out[j + 3] = e[v & 63];
    j += 4;
  }
  const rest = n - whole;
  if (rest === 1) {
    const v = bytes[i] << 16;
    out[j] = e[v >>> 18];
    out[j + 1] = e[(v >>> 12) & 63];
    out[j + 2] = 0x3d;
    out[j + 3] = 0x3d;
    j += 4;
  } else if (rest === 2) {
    const v = (bytes[i] << 16) | (bytes[i + 1] << 8);
    out[j] = e[v >>> 18];
    out[j + 1] = e[(v >>> 12) & 63];
    out[j + 2] = e[(v >>> 6) & 63];
    out[j + 3] = 0x3d;
    j += 4;
  }
  return j;
}

/** The padded base64 text of `bytes`, as ASCII bytes. */
export function encodeBase64Bytes(bytes: Uint8Array): Uint8Array<ArrayBuffer> {
  const out = new Uint8Array(base64Length(bytes.length));
  encodeBase64Into(bytes, out, 0);
  return out;
}

const asciiDecoder = new TextDecoder('latin1');

/** The padded base64 text of `bytes`, as a string (no line breaks). */
export function encodeBase64(bytes: Uint8Array): string {
  // Every byte of the output is ASCII, where every single-byte decoder agrees with Latin-1.
  return asciiDecoder.decode(encodeBase64Bytes(bytes));
}

/**
 * Decodes base64 text held as bytes (one byte per character, as in a `tEXt` chunk) under the rules
 * above. Throws a Base64Error on bad input. Allocates at most three quarters of the input's length;
 * with `inPlace` it allocates nothing and writes the result over the text itself (the output never
 * overtakes the input), returning a view of `src` from `start`: only for buffers the caller owns.
 */
export function decodeBase64Bytes(src: Uint8Array, start = 0, end = src.length, inPlace = false): Uint8Array {
  const d = DEC;
  const out = inPlace ? src.subarray(start, end) : new Uint8Array(Math.floor(((end - start) * 3) / 4) + 3);
  let o = 0;
  let acc = 0; // pending sextets
  let n = 0; // number of pending sextets (0..3)
  let digits = 0; // number of alphabet characters seen
  let i = start;
  const end4 = end - 4;
  while (i < end) {
    if (n === 0 && i <= end4) {
      const a = d[src[i]];
      const b = d[src[i + 1]];
      const c = d[src[i + 2]];
      const e = d[src[i + 3]];
      if (((a | b | c | e) & 0xc0) === 0) {
        const v = (a << 18) | (b << 12) | (c << 6) | e;
        out[o] = v >>> 16;
        out[o + 1] = (v >>> 8) & 0xff;
        out[o + 2] = v & 0xff;
        o += 3;
        i += 4;
        digits += 4;
        continue;
      }
    }
    const v = d[src[i]];
    if (v < 64) {
      acc = (acc << 6) | v;
      digits++;
      if (++n === 4) {
        out[o] = (acc >>> 16) & 0xff;
        out[o + 1] = (acc >>> 8) & 0xff;
        out[o + 2] = acc & 0xff;
        o += 3;
        acc = 0;
        n = 0;
      }
    } else if (v === WS) {
      // ignored
    } else if (v === PAD) {
      break;
    } else {
      throw new Base64Error(`Invalid base64 character at offset ${i - start}`);
    }
    i++;
  }
  if (i < end) {
    // Padding: only `=` and white space may follow, one or two `=` in all, completing a multiple of four.
    let pads = 0;
    for (; i < end; i++) {
      const v = d[src[i]];
      if (v === PAD) pads++;
      else if (v !== WS) throw new Base64Error(`Invalid base64 character at offset ${i - start}`);
    }
    if (pads > 2 || (digits + pads) % 4 !== 0) throw new Base64Error('Invalid base64 padding');
  }
  if (n === 1) throw new Base64Error('Invalid base64 length');
  if (n === 2) {
    out[o++] = (acc >>> 4) & 0xff;
  } else if (n === 3) {
    out[o] = (acc >>> 10) & 0xff;
    out[o + 1] = (acc >>> 2) & 0xff;
    o += 2;
  }
  return out.subarray(0, o);
}

/** Decodes base64 text under the rules above. Throws a Base64Error on bad input. */
export function decodeBase64(text: string): Uint8Array<ArrayBuffer> {
  const n = text.length;
  const bytes = new Uint8Array(n);
  for (let i = 0; i < n; i++) {
    const c = text.charCodeAt(i);
    if (c > 0xff) throw new Base64Error(`Invalid base64 character at offset ${i}`);
    bytes[i] = c;
  }
  return decodeBase64Bytes(bytes, 0, n, true) as Uint8Array<ArrayBuffer>;
}
