// A card inside a PNG portrait: a `tEXt` chunk with keyword "chara" (V1, V1 Exp, V2) or "ccv3"
// (V3) whose text is the base64 of the card's compact UTF-8 JSON.
//
// Both directions work on bytes: the card text is never held as a Latin-1 string, so a card of
// megabytes costs a few linear passes (CRC, base64, UTF-8, JSON) and no per-character work.

import type { CardLayout, CardRecord } from '../model/card';
import { detectCardVersion, toLayout } from '../model/layouts';
import { parseJson, stringifyJson, type JsonValue } from '../model/json';
import { base64Length, decodeBase64Bytes, encodeBase64Into } from './base64';
import { crc32Finish, crc32Update, CRC32_START } from './crc32';
import { readBlobPieces, type PieceMethod } from './blobBytes';
import {
  PngChunkWalker,
  textChunkHasKeyword,
  textChunkKeywordEnd,
  TYPE_IEND,
  TYPE_TEXT,
  writePngChunks,
  type PngChunk,
} from './pngChunks';

export const KEYWORD_V3 = 'ccv3';
export const KEYWORD_CHARA = 'chara';
export const EXTRACT_ERROR_PREFIX = 'Error extracting card from PNG:';

/** What `readCardFromPng` finds: the card exactly as parsed, and the layout it was found in. */
export interface EmbeddedCard {
  readonly card: JsonValue;
  readonly detectedVersion: CardLayout;
}

/**
 * Asked before a card found in a PNG replaces the working card: by Import Card and by the portrait
 * panel, for a picked or dropped PNG.
 */
export const CARD_IN_IMAGE_QUESTION =
  "Character information detected\n\nWould you like to import this image's information?\n\nThis action will replace all fields of this character.";

const utf8 = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true });
const utf8Encoder = new TextEncoder();

/**
 * Decodes a card chunk's text, given as the whole `tEXt` data: base64, then strict UTF-8 (a
 * leading byte-order mark is kept, so it fails the JSON parse), then one JSON value. Throws on any
 * failure. `inPlace` decodes the base64 over the chunk's own bytes.
 */
function decodeCardText(data: Uint8Array, inPlace: boolean): JsonValue {
  const keywordEnd = textChunkKeywordEnd(data);
  const bytes = keywordEnd < data.length ? decodeBase64Bytes(data, keywordEnd + 1, data.length, inPlace) : new Uint8Array(0);
  return parseJson(utf8.decode(bytes));
}

/**
 * Finds the card among a PNG's chunks as a chunk walk meets them: the first "ccv3" chunk wins
 * wherever it lies; otherwise the first "chara" chunk. Every `tEXt` chunk up to the first "ccv3"
 * chunk (all of them when there is none) must decode. Only text chunks are looked at, and only
 * until the outcome is settled; the card chunk's data is all that is kept.
 */
class CardChunkFinder {
  private v3: Uint8Array | undefined; // data of the first "ccv3" chunk
  private chara: Uint8Array | undefined; // data of the first "chara" chunk
  private textError: unknown; // the first text chunk that does not decode, before the first "ccv3"
  private failed = false;

  /** Which chunks' data the walk must hand over. */
  readonly wants = (type: number): boolean => type === TYPE_TEXT && !this.v3 && !this.failed;

  readonly visit = (_type: number, _start: number, _end: number, data: Uint8Array | undefined): void => {
    if (!data || this.v3 || this.failed) return;
    let end: number;
    try {
      end = textChunkKeywordEnd(data);
    } catch (error) {
      this.textError = error;
      this.failed = true;
      return;
    }
    if (textChunkHasKeyword(data, end, KEYWORD_V3)) this.v3 = data;
    else if (!this.chara && textChunkHasKeyword(data, end, KEYWORD_CHARA)) this.chara = data;
  };

  /**
   * The card, after a walk that ended well: throws on an undecodable text chunk before the first
   * "ccv3" chunk, then on a card text that does not decode. `inPlace` lets the card text be
   * decoded over the kept chunk data.
   */
  card(inPlace: boolean): EmbeddedCard | undefined {
    if (this.failed) throw this.textError;
    if (this.v3) return { card: decodeCardText(this.v3, inPlace), detectedVersion: 'v3' };
    if (!this.chara) return undefined;
    const card = decodeCardText(this.chara, inPlace);
    if (card === null) throw new Error('The "chara" chunk holds null');
    return { card, detectedVersion: detectCardVersion(card) };
  }
}

/**
 * Finds the card in a PNG file's bytes (see `readCardFromPng`) in one walk over the chunks that
 * keeps no chunk list, so a file of millions of tiny chunks costs no more memory than a plain one.
 * Throws on any failure: first a damaged file, then an undecodable text chunk before the first
 * "ccv3" chunk, then the card text. The bytes are left unchanged unless `consume` is set, which
 * lets the card text be decoded in place.
 */
export function extractCardFromPngBytes(bytes: Uint8Array, consume = false): EmbeddedCard | undefined {
  const finder = new CardChunkFinder();
  const walker = new PngChunkWalker(bytes.length, finder.visit, finder.wants, true);
  walker.push(bytes);
  walker.finish();
  return finder.card(consume);
}

/**
 * Walks a PNG blob's chunks as its pieces arrive, never holding more of it than a piece or two
 * (see `readBlobPieces`) and the data of the chunks `walker` keeps. Resolves to the walk's error, if any; a failure to read
 * the blob rejects.
 */
export async function walkPngBlob(blob: Blob, walker: PngChunkWalker, method?: PieceMethod): Promise<unknown> {
  let walkError: unknown;
  await readBlobPieces(
    blob,
    (piece) => {
      try {
        walker.push(piece);
        return walker.done;
      } catch (error) {
        walkError = error ?? new Error('PNG walk failed');
        return true;
      }
    },
    method,
  );
  if (walkError === undefined) {
    try {
      walker.finish();
    } catch (error) {
      walkError = error;
    }
  }
  return walkError;
}

/** Whether a blob reads as a PNG: its signature, its chunks up to `IEND` and every CRC. */
export async function isReadablePng(blob: Blob): Promise<boolean> {
  try {
    return (await walkPngBlob(blob, new PngChunkWalker(blob.size, () => undefined))) === undefined;
  } catch {
    return false; // the file itself cannot be read
  }
}

/**
 * Reads the card embedded in a PNG file. Resolves to undefined when the file holds none or cannot
 * be read as a PNG card (the reason goes to the console); only a failure to read the file itself
 * rejects. The declared file type is not looked at.
 *
 * The file is read as a stream of pieces, each dropped once walked; every chunk's CRC is checked
 * on the way, and only the text chunks' data is kept. `method` chooses how the pieces are read
 * (see `readBlobPieces`); by default the best way the engine has.
 */
export async function readCardFromPng(file: Blob, method?: PieceMethod): Promise<EmbeddedCard | undefined> {
  const finder = new CardChunkFinder();
  const walkError = await walkPngBlob(file, new PngChunkWalker(file.size, finder.visit, finder.wants), method);
  try {
    if (walkError !== undefined) throw walkError;
    // The kept chunk data are copies made for this call alone: decode the card text over them.
    return finder.card(true);
  } catch (error) {
    console.error(EXTRACT_ERROR_PREFIX, error);
    return undefined;
  }
}

/**
 * Whether a `tEXt` chunk must go when a card is written: an old card chunk, its keyword "chara" or
 * "ccv3" in any letter case (readers that match keywords without case would otherwise take a stale
 * card for ours), or data that does not decode (a second NUL breaks the PNG standard and would hide
 * our card from readers that decode every text chunk, this one included).
 */
function dropsOnWrite(data: Uint8Array): boolean {
  let end: number;
  try {
    end = textChunkKeywordEnd(data);
  } catch {
    return true;
  }
  return textChunkHasKeyword(data, end, KEYWORD_CHARA, true) || textChunkHasKeyword(data, end, KEYWORD_V3, true);
}

/**
 * The kept parts of a portrait as a chunk walk meets them: runs of neighbouring kept chunks as
 * [start, end) file offsets (the signature first), every chunk but `IEND` and the text chunks that
 * `dropsOnWrite` names. Each kept chunk is its own bytes in the portrait (length, type, data, CRC),
 * whose CRC the walk has just verified, so it equals the CRC that a fresh computation gives.
 */
class KeptRanges {
  readonly bounds: number[] = [0, 8];

  readonly wants = (type: number): boolean => type === TYPE_TEXT;

  readonly visit = (type: number, dataStart: number, dataEnd: number, data: Uint8Array | undefined): void => {
    if (type === TYPE_IEND || (type === TYPE_TEXT && data && dropsOnWrite(data))) return;
    const start = dataStart - 8;
    const end = dataEnd + 4;
    if (this.bounds[this.bounds.length - 1] === start) this.bounds[this.bounds.length - 1] = end;
    else this.bounds.push(start, end);
  };
}

// Reused buffers for the card chunk, so writing a big card touches no fresh memory after the first
// time: the UTF-8 JSON, and the chunk itself (length, type, keyword, NUL, base64, CRC). A blob made
// from the chunk copies its bytes at once, so the chunk buffer is free again right after.
let jsonScratch: Uint8Array<ArrayBuffer> = new Uint8Array(0);
let chunkScratch: Uint8Array<ArrayBuffer> = new Uint8Array(0);
/** Buffers above this size are not kept for the next write. */
const SCRATCH_LIMIT = 64 * 1024 * 1024;

function scratch(current: Uint8Array<ArrayBuffer>, size: number): Uint8Array<ArrayBuffer> {
  return current.length >= size ? current : new Uint8Array(Math.max(size, Math.min(2 * current.length, SCRATCH_LIMIT)));
}

/**
 * The card's chunk for a layout, as its bytes in a file (length, type, data, CRC): in a fresh
 * buffer, or else in the chunk scratch, valid until the next write. The layout's JSON value comes from `toLayout`; a V3 value (any layout but v1, v1x, v2) goes under
 * "ccv3", the others under "chara".
 */
function writeCardChunk(card: CardRecord, layout: CardLayout, fresh: boolean): Uint8Array {
  const value = toLayout(card, layout);
  const keyword = 'spec' in value && value.spec === 'chara_card_v3' ? KEYWORD_V3 : KEYWORD_CHARA;
  const text = stringifyJson(value);
  // UTF-8 takes at most three bytes per UTF-16 unit.
  const jsonBuffer = scratch(jsonScratch, 3 * text.length);
  const json = jsonBuffer.subarray(0, utf8Encoder.encodeInto(text, jsonBuffer).written);
  const dataLength = keyword.length + 1 + base64Length(json.length);
  const size = 12 + dataLength;
  const chunkBuffer = fresh ? new Uint8Array(size) : scratch(chunkScratch, size);
  const out = chunkBuffer.subarray(0, size);
  out[0] = dataLength >>> 24;
  out[1] = (dataLength >>> 16) & 0xff;
  out[2] = (dataLength >>> 8) & 0xff;
  out[3] = dataLength & 0xff;
  out.set([0x74, 0x45, 0x58, 0x74], 4); // tEXt
  for (let i = 0; i < keyword.length; i++) out[8 + i] = keyword.charCodeAt(i);
  out[8 + keyword.length] = 0;
  encodeBase64Into(json, out, 8 + keyword.length + 1);
  const crc = crc32Finish(crc32Update(CRC32_START, out, 4, 8 + dataLength));
  out[size - 4] = crc >>> 24;
  out[size - 3] = (crc >>> 16) & 0xff;
  out[size - 2] = (crc >>> 8) & 0xff;
  out[size - 1] = crc & 0xff;
  if (jsonBuffer.length <= SCRATCH_LIMIT) jsonScratch = jsonBuffer;
  if (!fresh && chunkBuffer.length <= SCRATCH_LIMIT) chunkScratch = chunkBuffer;
  return out;
}

/** The `tEXt` card chunk for a card in a layout: keyword, NUL, base64 of the compact UTF-8 JSON. */
export function makeCardChunk(card: CardRecord, layout: CardLayout): PngChunk {
  const bytes = writeCardChunk(card, layout, true);
  return { name: 'tEXt', data: bytes.subarray(8, bytes.length - 4) };
}

const IEND_BYTES = writePngChunks([{ name: 'IEND', data: new Uint8Array(0) }]).subarray(8);

/**
 * Embeds a card into a PNG portrait held as bytes: every old card chunk ("chara" or "ccv3" in any
 * letter case) and every text chunk that does not decode is dropped, one new card chunk goes
 * directly before `IEND`, all other chunks keep their order and bytes. Throws the chunk layer's
 * error when the portrait is not a readable PNG. One allocation for the output.
 */
export function writeCardToPngBytes(portrait: Uint8Array, card: CardRecord, layout: CardLayout): Uint8Array<ArrayBuffer> {
  const kept = new KeptRanges();
  const walker = new PngChunkWalker(portrait.length, kept.visit, kept.wants, true);
  walker.push(portrait);
  walker.finish();
  const chunk = writeCardChunk(card, layout, false);
  const { bounds } = kept;
  let total = chunk.length + IEND_BYTES.length;
  for (let k = 0; k < bounds.length; k += 2) total += bounds[k + 1] - bounds[k];
  const out = new Uint8Array(total);
  let at = 0;
  for (let k = 0; k < bounds.length; k += 2) {
    out.set(portrait.subarray(bounds[k], bounds[k + 1]), at);
    at += bounds[k + 1] - bounds[k];
  }
  out.set(chunk, at);
  out.set(IEND_BYTES, at + chunk.length);
  return out;
}

/**
 * Embeds a card into a PNG portrait blob (see `writeCardToPngBytes`) and returns a new blob of
 * type "image/png". Rejects with the chunk layer's error when the portrait is not a readable PNG.
 *
 * The portrait is read as a stream of pieces (every CRC checked), and the result is made of slices
 * of the portrait plus the new card chunk: nothing of the portrait is copied. When the portrait is
 * a File, those slices still refer to the file on disk until the result is read: read the result
 * out (save it, download it) before anything may change or remove that file, or it fails to read.
 * `method` chooses how the portrait is read (see `readBlobPieces`).
 */
export async function writeCardToPng(portrait: Blob, card: CardRecord, layout: CardLayout, method?: PieceMethod): Promise<Blob> {
  const kept = new KeptRanges();
  const walkError = await walkPngBlob(portrait, new PngChunkWalker(portrait.size, kept.visit, kept.wants), method);
  if (walkError !== undefined) throw walkError;
  const parts: BlobPart[] = [];
  const { bounds } = kept;
  for (let k = 0; k < bounds.length; k += 2) parts.push(portrait.slice(bounds[k], bounds[k + 1]));
  // The Blob copies the chunk's bytes now, so its scratch buffer may serve the next write.
  parts.push(writeCardChunk(card, layout, false) as BlobPart, IEND_BYTES as BlobPart);
  return new Blob(parts, { type: 'image/png' });
}
