// The PNG chunk layer: split a PNG file into chunks (checking every CRC-32), join
// chunks into a PNG file, and decode and encode `tEXt` chunk data. Pixels are never decoded.
//
// Every input byte is treated as hostile: lengths are checked against the bytes that remain before
// anything is read, and chunk data are views into the input (`subarray`), never copies, so reading
// allocates nothing in proportion to a length that a file merely claims.

import { crc32Finish, crc32Update, CRC32_START } from './crc32';

/** One chunk: its four type characters (one byte each) and its data bytes. */
export interface PngChunk {
  readonly name: string;
  readonly data: Uint8Array;
}

/** The decoded data of a `tEXt` chunk: both parts Latin-1, one character per byte. */
export interface TextChunk {
  readonly keyword: string;
  readonly text: string;
}

export const PNG_SIGNATURE: readonly number[] = [137, 80, 78, 71, 13, 10, 26, 10];

export const ERR_HEADER = 'Invalid .png file header';
export const ERR_HEADER_EOL = 'Invalid .png file header: possibly caused by DOS-Unix line ending conversion?';
export const ERR_IHDR = 'IHDR header missing';
export const ERR_NO_IEND = '.png file ended prematurely: no IEND header was found';
export const ERR_TRUNCATED = '.png file ended prematurely: a chunk is cut short';
export const ERR_TEXT_NUL = 'Invalid NULL character found. 0x00 character is not permitted in tEXt content';
export const crcMismatchMessage = (name: string): string =>
  `CRC values for ${name} header do not match, PNG file is likely corrupted`;

const EMPTY = new Uint8Array(0);

function typeName(b: Uint8Array, at: number): string {
  return String.fromCharCode(b[at], b[at + 1], b[at + 2], b[at + 3]);
}

function readUint32(b: Uint8Array, at: number): number {
  return ((b[at] << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3]) >>> 0;
}

function writeUint32(b: Uint8Array, at: number, v: number): void {
  b[at] = v >>> 24;
  b[at + 1] = (v >>> 16) & 0xff;
  b[at + 2] = (v >>> 8) & 0xff;
  b[at + 3] = v & 0xff;
}

/** A chunk type as the big-endian number of its four bytes, e.g. `chunkType('IEND')`. */
export function chunkType(name: string): number {
  return ((name.charCodeAt(0) << 24) | (name.charCodeAt(1) << 16) | (name.charCodeAt(2) << 8) | name.charCodeAt(3)) >>> 0;
}

export const TYPE_IHDR = chunkType('IHDR');
export const TYPE_IEND = chunkType('IEND');
export const TYPE_TEXT = chunkType('tEXt');

/** A chunk type as its four characters. */
export function chunkTypeName(type: number): string {
  return String.fromCharCode(type >>> 24, (type >>> 16) & 0xff, (type >>> 8) & 0xff, type & 0xff);
}

/** Thrown when a file delivers more or fewer bytes than its size said (it changed while read). */
export const ERR_SIZE_CHANGED = 'The file changed while it was read';

/**
 * Called for each chunk of a walk, in file order, once its CRC has been verified (`IEND`: once its
 * length and type are read, with empty data). `dataStart` and `dataEnd` are file offsets; the
 * chunk itself starts 8 bytes before `dataStart` and ends 4 bytes after `dataEnd`. `data` holds
 * the data bytes when the walk was asked to keep this type, else it is undefined.
 */
export type ChunkVisitor = (type: number, dataStart: number, dataEnd: number, data: Uint8Array | undefined) => void;

const enum WalkState {
  Signature,
  Header,
  Data,
  Crc,
  Done,
}

/**
 * Walks a PNG file's chunks as its bytes arrive, in pieces of any size, checking everything that
 * `readPngChunks` checks, in the same order and with the same messages: the signature, `IHDR`
 * first, every chunk whole within the file and every CRC. Only the data of the chunk types that
 * `keep` names are held (copied out of the pieces, so a caller may reuse its piece buffer, unless
 * `piecesStay` promises that the pieces outlive the walk, in which case a chunk that lies within
 * one piece is handed over as a view of it). The file's size is known from the start, so a length
 * that the rest of the file cannot hold fails at once and nothing is ever allocated beyond it.
 *
 * `push` each piece in order, until `done` (the `IEND` chunk was met: the rest of the file is not
 * wanted), then `finish`. Both throw an Error with a fixed message when the file is not a readable
 * PNG.
 */
export class PngChunkWalker {
  private state = WalkState.Signature;
  private pos = 0; // file offset of the next byte
  private readonly head = new Uint8Array(8); // a chunk's length and type, then its CRC
  private headFill = 0;
  private first = true;
  private type = 0;
  private dataStart = 0;
  private dataEnd = 0;
  private crc = CRC32_START;
  private keeping = false;
  private kept: Uint8Array | undefined; // a copy being filled, or a view of a piece that stays
  private copying = false;
  private keptFill = 0;

  constructor(
    private readonly size: number,
    private readonly visit: ChunkVisitor,
    private readonly keep: (type: number) => boolean = () => false,
    private readonly piecesStay = false,
  ) {}

  /** True once `IEND` has been read: no more bytes are wanted. */
  get done(): boolean {
    return this.state === WalkState.Done;
  }

  push(piece: Uint8Array): void {
    if (this.done) return;
    const n = piece.length;
    if (n > this.size - this.pos) throw new Error(ERR_SIZE_CHANGED);
    let i = 0;
    while (i < n && !this.done) {
      if (this.state === WalkState.Signature) {
        if (piece[i] !== PNG_SIGNATURE[this.pos]) throw signatureError(this.pos);
        i++;
        if (++this.pos === 8) this.startChunk();
      } else if (this.state === WalkState.Data) {
        const m = Math.min(n - i, this.dataEnd - this.pos);
        this.crc = crc32Update(this.crc, piece, i, i + m);
        if (this.copying) {
          this.kept!.set(piece.subarray(i, i + m), this.keptFill);
          this.keptFill += m;
        }
        this.pos += m;
        i += m;
        if (this.pos === this.dataEnd) this.state = WalkState.Crc;
      } else {
        // Header (8 bytes: length and type) or CRC (4 bytes), possibly split between pieces.
        const want = this.state === WalkState.Header ? 8 : 4;
        const m = Math.min(n - i, want - this.headFill);
        for (let k = 0; k < m; k++) this.head[this.headFill + k] = piece[i + k];
        this.headFill += m;
        this.pos += m;
        i += m;
        if (this.headFill < want) continue;
        this.headFill = 0;
        if (this.state === WalkState.Header) this.readHeader(piece, i);
        else this.endChunk();
      }
    }
  }

  /** Call after the last piece: throws when the file ended before its `IEND` chunk. */
  finish(): void {
    if (this.state === WalkState.Done) return;
    if (this.pos !== this.size) throw new Error(ERR_SIZE_CHANGED);
    if (this.state === WalkState.Signature) throw signatureError(this.pos);
    throw new Error(ERR_NO_IEND);
  }

  private startChunk(): void {
    this.state = WalkState.Header;
    if (this.pos < this.size && this.size - this.pos < 8) throw new Error(ERR_TRUNCATED);
  }

  /** `at` is where the chunk's data starts in `piece`. */
  private readHeader(piece: Uint8Array, at: number): void {
    const length = readUint32(this.head, 0);
    const type = readUint32(this.head, 4);
    if (this.first && type !== TYPE_IHDR) throw new Error(ERR_IHDR);
    this.first = false;
    this.dataStart = this.pos;
    if (type === TYPE_IEND) {
      this.state = WalkState.Done;
      this.visit(type, this.pos, this.pos, this.keep(type) ? EMPTY : undefined);
      return;
    }
    // The data and the CRC must both fit in what remains; `length` may claim up to 2^32 - 1.
    if (length > this.size - this.pos || this.size - this.pos - length < 4) throw new Error(ERR_TRUNCATED);
    this.type = type;
    this.dataEnd = this.pos + length;
    this.crc = crc32Update(CRC32_START, this.head, 4, 8);
    this.keeping = this.keep(type);
    this.copying = false;
    this.kept = undefined;
    if (this.keeping) {
      if (this.piecesStay && piece.length - at >= length) {
        this.kept = piece.subarray(at, at + length);
      } else {
        this.kept = new Uint8Array(length);
        this.copying = true;
        this.keptFill = 0;
      }
    }
    this.state = length === 0 ? WalkState.Crc : WalkState.Data;
  }

  private endChunk(): void {
    if (readUint32(this.head, 0) !== crc32Finish(this.crc)) throw new Error(crcMismatchMessage(chunkTypeName(this.type)));
    const data = this.kept;
    this.kept = undefined;
    this.copying = false;
    this.visit(this.type, this.dataStart, this.dataEnd, data);
    this.startChunk();
  }
}

function signatureError(at: number): Error {
  return new Error(at === 4 || at === 5 || at === 7 ? ERR_HEADER_EOL : ERR_HEADER);
}

/**
 * Walks a PNG file held in memory (see `PngChunkWalker`), calling `visit` with each chunk's type
 * (see `chunkType`) and the bounds of its data in `bytes`; `IEND` last, with empty data. Throws an
 * Error with a fixed message when the file is not a readable PNG; nothing is allocated.
 */
export function scanPngChunks(bytes: Uint8Array, visit: (type: number, dataStart: number, dataEnd: number) => void): void {
  const walker = new PngChunkWalker(bytes.length, visit);
  walker.push(bytes);
  walker.finish();
}

/**
 * Splits a PNG file into its chunks, in file order, ending with `IEND` (held with empty data).
 * Throws an Error with a fixed message when the file is not a readable PNG. Each chunk's data is
 * a view into `bytes`.
 */
export function readPngChunks(bytes: Uint8Array): PngChunk[] {
  const chunks: PngChunk[] = [];
  scanPngChunks(bytes, (type, dataStart, dataEnd) => {
    chunks.push({
      name: typeName(bytes, dataStart - 4),
      data: type === TYPE_IEND ? EMPTY : bytes.subarray(dataStart, dataEnd),
    });
  });
  return chunks;
}

function checkName(name: string): void {
  if (name.length !== 4) throw new Error(`Invalid PNG chunk name: ${JSON.stringify(name)}`);
  for (let i = 0; i < 4; i++) {
    if (name.charCodeAt(i) > 0xff) throw new Error(`Invalid PNG chunk name: ${JSON.stringify(name)}`);
  }
}

/**
 * Joins chunks into a PNG file: the signature, then each chunk with its length, type, data and a
 * freshly computed CRC-32. `IEND` is written with length 0 whatever data it holds. One allocation.
 */
export function writePngChunks(chunks: readonly PngChunk[]): Uint8Array<ArrayBuffer> {
  let total = 8;
  for (const chunk of chunks) {
    checkName(chunk.name);
    total += 12 + (chunk.name === 'IEND' ? 0 : chunk.data.length);
  }
  const out = new Uint8Array(total);
  out.set(PNG_SIGNATURE, 0);
  let pos = 8;
  for (const chunk of chunks) {
    const data = chunk.name === 'IEND' ? EMPTY : chunk.data;
    writeUint32(out, pos, data.length);
    for (let i = 0; i < 4; i++) out[pos + 4 + i] = chunk.name.charCodeAt(i);
    out.set(data, pos + 8);
    const dataEnd = pos + 8 + data.length;
    writeUint32(out, dataEnd, crc32Finish(crc32Update(CRC32_START, out, pos + 4, dataEnd)));
    pos = dataEnd + 4;
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Latin-1 text without per-byte string building.

const windows1252 = new TextDecoder('latin1'); // the web's "latin1" label is windows-1252
const CHUNK = 0x2000;

/** Bytes to the string of the same character codes (ISO 8859-1). */
export function latin1Decode(bytes: Uint8Array, start = 0, end = bytes.length): string {
  // Windows-1252 agrees with ISO 8859-1 everywhere except 0x80..0x9F: use the native decoder
  // unless such a byte is present, and otherwise build the string in bounded slices.
  let plain = true;
  for (let i = start; i < end; i++) {
    const b = bytes[i];
    if (b >= 0x80 && b <= 0x9f) {
      plain = false;
      break;
    }
  }
  if (plain) return windows1252.decode(bytes.subarray(start, end));
  const parts: string[] = [];
  for (let i = start; i < end; i += CHUNK) {
    const slice = bytes.subarray(i, Math.min(end, i + CHUNK));
    parts.push(String.fromCharCode.apply(null, slice as unknown as number[]));
  }
  return parts.join('');
}

/** A string of characters U+0000..U+00FF to one byte each; throws on a wider character. */
export function latin1Encode(text: string): Uint8Array<ArrayBuffer> {
  const out = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c > 0xff) throw new Error('tEXt content must be Latin-1: a character above U+00FF was found');
    out[i] = c;
  }
  return out;
}

/**
 * Where the keyword of `tEXt` data ends: the index of its first NUL, or the data's length when it
 * has none. Throws when a second NUL follows. No strings are made.
 */
export function textChunkKeywordEnd(data: Uint8Array): number {
  const nul = data.indexOf(0);
  if (nul < 0) return data.length;
  if (data.indexOf(0, nul + 1) >= 0) throw new Error(ERR_TEXT_NUL);
  return nul;
}

/**
 * Whether `tEXt` data has `keyword` before its first NUL: compared byte for byte, or with
 * `ignoreCase` ASCII letters in either case ("Chara" is then "chara"; no other Latin-1 character
 * folds to an ASCII letter, so this is what a case-blind reader of the keyword sees).
 */
export function textChunkHasKeyword(data: Uint8Array, keywordEnd: number, keyword: string, ignoreCase = false): boolean {
  if (keywordEnd !== keyword.length) return false;
  for (let i = 0; i < keywordEnd; i++) {
    const want = keyword.charCodeAt(i);
    let b = data[i];
    if (ignoreCase && b >= 0x41 && b <= 0x5a) b += 0x20;
    if (b !== (ignoreCase && want >= 0x41 && want <= 0x5a ? want + 0x20 : want)) return false;
  }
  return true;
}

/**
 * Decodes `tEXt` data: the keyword is every byte before the first NUL, the text every byte after
 * it (data without NUL is all keyword). Throws on a second NUL.
 */
export function decodeTextChunk(data: Uint8Array): TextChunk {
  const end = textChunkKeywordEnd(data);
  return {
    keyword: latin1Decode(data, 0, end),
    text: end < data.length ? latin1Decode(data, end + 1) : '',
  };
}

function checkTextPart(bytes: Uint8Array, what: string): void {
  if (bytes.length === 0) throw new Error(`tEXt ${what} must not be empty`);
  if (bytes.indexOf(0) >= 0) throw new Error(ERR_TEXT_NUL);
}

/**
 * Builds a `tEXt` chunk: the keyword bytes, one NUL, the text bytes. Keyword and text must be
 * non-empty, Latin-1 and free of NUL, and the keyword shorter than 80 characters; throws otherwise.
 */
export function encodeTextChunk(keyword: string, text: string): PngChunk {
  if (keyword.length >= 80) throw new Error('tEXt keyword must be shorter than 80 characters');
  const key = latin1Encode(keyword);
  const body = latin1Encode(text);
  checkTextPart(key, 'keyword');
  checkTextPart(body, 'text');
  const data = new Uint8Array(key.length + 1 + body.length);
  data.set(key, 0);
  data[key.length] = 0;
  data.set(body, key.length + 1);
  return { name: 'tEXt', data };
}
