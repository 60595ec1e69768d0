// A card inside a PNG portrait: a `tEXt` chunk with keyword "chara" (V1, V1 Exp, V2) or "ccv3"
// (V3) whose text is the base64 of the card's compact UTF-8 JSON.
//
// Both directions work on bytes: the card text is never held as a Latin-1 string, so a card of
// megabytes costs a few linear passes (CRC, base64, UTF-8, JSON) and no per-character work.

import type { CardLayout, CardRecord } from '../model/card';
import { detectCardVersion, toV1, toV1x, toV2, toV3 } from '../model/layouts';
import { parseJson, stringifyJson, type JsonValue } from '../model/json';
import { base64Length, decodeBase64Bytes, encodeBase64Into } from './base64';
import { crc32Finish, crc32Update, CRC32_START } from './crc32';
import { readBlobBytes } from './blobBytes';
import {
  scanPngChunks,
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

const utf8 = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true });
const utf8Encoder = new TextEncoder();

/**
 * Decodes a card chunk's text, given as the whole `tEXt` data and where its keyword ends:
 * base64, then strict UTF-8 (a leading byte-order mark is kept, so it fails the JSON parse), then
 * one JSON value. Throws on any failure. `inPlace` decodes the base64 over the chunk's own bytes.
 */
function decodeCardText(data: Uint8Array, keywordEnd: number, inPlace: boolean): JsonValue {
  const bytes = keywordEnd < data.length ? decodeBase64Bytes(data, keywordEnd + 1, data.length, inPlace) : new Uint8Array(0);
  return parseJson(utf8.decode(bytes));
}

/**
 * Finds the card in a PNG's chunks: the first "ccv3" chunk wins wherever it lies; otherwise the
 * first "chara" chunk. Every `tEXt` chunk up to the first "ccv3" chunk (all of them when there is
 * none) must decode. Returns undefined when there is no card chunk; throws on any failure.
 * `inPlace` lets the card chunk's data be overwritten while decoding (for buffers read here).
 */
export function findCardInChunks(chunks: readonly PngChunk[], inPlace = false): EmbeddedCard | undefined {
  // First pass: decode the text chunks in order, stopping at the first "ccv3" chunk.
  for (const chunk of chunks) {
    if (chunk.name !== 'tEXt') continue;
    const end = textChunkKeywordEnd(chunk.data);
    if (textChunkHasKeyword(chunk.data, end, KEYWORD_V3)) {
      return { card: decodeCardText(chunk.data, end, inPlace), detectedVersion: 'v3' };
    }
  }
  // Second pass: the first "chara" chunk.
  for (const chunk of chunks) {
    if (chunk.name !== 'tEXt') continue;
    const end = textChunkKeywordEnd(chunk.data);
    if (!textChunkHasKeyword(chunk.data, end, KEYWORD_CHARA)) continue;
    const card = decodeCardText(chunk.data, end, inPlace);
    if (card === null) throw new Error('The "chara" chunk holds null');
    return { card, detectedVersion: detectCardVersion(card) };
  }
  return undefined;
}

/**
 * Finds the card in a PNG file's bytes, with the outcome of `findCardInChunks` over
 * `readPngChunks(bytes)`, in one walk over the chunks that keeps no chunk list, so a file of
 * millions of tiny chunks costs no more memory than a plain one. Throws on any failure: first a
 * damaged file, then an undecodable text chunk before the first "ccv3" chunk, then the card text.
 * The bytes are left unchanged unless `consume` is set, which lets the card text be decoded in
 * place.
 */
export function extractCardFromPngBytes(bytes: Uint8Array, consume = false): EmbeddedCard | undefined {
  let v3: Uint8Array | undefined; // data of the first "ccv3" chunk
  let chara: Uint8Array | undefined; // data of the first "chara" chunk
  let textError: unknown; // the first text chunk that does not decode, before the first "ccv3" chunk
  let failed = false;
  scanPngChunks(bytes, (type, dataStart, dataEnd) => {
    if (type !== TYPE_TEXT || v3 || failed) return; // the outcome is settled once either is set
    const data = bytes.subarray(dataStart, dataEnd);
    let end: number;
    try {
      end = textChunkKeywordEnd(data);
    } catch (error) {
      textError = error;
      failed = true;
      return;
    }
    if (textChunkHasKeyword(data, end, KEYWORD_V3)) v3 = data;
    else if (!chara && textChunkHasKeyword(data, end, KEYWORD_CHARA)) chara = data;
  });
  if (failed) throw textError;
  if (v3) return { card: decodeCardText(v3, textChunkKeywordEnd(v3), consume), detectedVersion: 'v3' };
  if (!chara) return undefined;
  const card = decodeCardText(chara, textChunkKeywordEnd(chara), consume);
  if (card === null) throw new Error('The "chara" chunk holds null');
  return { card, detectedVersion: detectCardVersion(card) };
}

/**
 * Reads the card embedded in a PNG file. Resolves to undefined when the file holds none or cannot
 * be read as a PNG card (the reason goes to the console); only a failure to read the file itself
 * rejects. The declared file type is not looked at.
 */
export async function readCardFromPng(file: Blob): Promise<EmbeddedCard | undefined> {
  const bytes = await readBlobBytes(file);
  try {
    // The bytes were read for this call alone, so the card text may be decoded over them.
    return extractCardFromPngBytes(bytes, true);
  } catch (error) {
    console.error(EXTRACT_ERROR_PREFIX, error);
    return undefined;
  }
}

/** Whether `tEXt` data is a card chunk's ("chara" or "ccv3"); data that does not decode is not. */
function isCardText(data: Uint8Array): boolean {
  let end: number;
  try {
    end = textChunkKeywordEnd(data);
  } catch {
    return false; // undecodable text chunks stay
  }
  return textChunkHasKeyword(data, end, KEYWORD_CHARA) || textChunkHasKeyword(data, end, KEYWORD_V3);
}

/** The layout's JSON value and chunk keyword. */
function layoutValue(card: CardRecord, layout: CardLayout): { value: unknown; keyword: string } {
  switch (layout) {
    case 'v1':
      return { value: toV1(card), keyword: KEYWORD_CHARA };
    case 'v1x':
      return { value: toV1x(card), keyword: KEYWORD_CHARA };
    case 'v2':
      return { value: toV2(card), keyword: KEYWORD_CHARA };
    default:
      return { value: toV3(card), keyword: KEYWORD_V3 };
  }
}

/** A card chunk ready to be written: its keyword, the UTF-8 JSON, and the chunk's size in a file. */
interface CardChunkPlan {
  readonly keyword: string;
  readonly json: Uint8Array;
  /** length, type, data (keyword, NUL, base64) and CRC. */
  readonly fileSize: number;
}

function planCardChunk(card: CardRecord, layout: CardLayout): CardChunkPlan {
  const { value, keyword } = layoutValue(card, layout);
  const json = utf8Encoder.encode(stringifyJson(value));
  return { keyword, json, fileSize: 12 + keyword.length + 1 + base64Length(json.length) };
}

/**
 * Writes the whole card chunk (length, "tEXt", keyword, NUL, base64, CRC) into `out` at `at`; the
 * base64 goes straight into place. Returns the chunk's data as a view of `out`.
 */
function writeCardChunkInto(plan: CardChunkPlan, out: Uint8Array, at: number): Uint8Array {
  const { keyword, json, fileSize } = plan;
  const dataLength = fileSize - 12;
  out[at] = dataLength >>> 24;
  out[at + 1] = (dataLength >>> 16) & 0xff;
  out[at + 2] = (dataLength >>> 8) & 0xff;
  out[at + 3] = dataLength & 0xff;
  out.set([0x74, 0x45, 0x58, 0x74], at + 4); // tEXt
  const dataStart = at + 8;
  for (let i = 0; i < keyword.length; i++) out[dataStart + i] = keyword.charCodeAt(i);
  out[dataStart + keyword.length] = 0;
  encodeBase64Into(json, out, dataStart + keyword.length + 1);
  const dataEnd = dataStart + dataLength;
  const crc = crc32Finish(crc32Update(CRC32_START, out, at + 4, dataEnd));
  out[dataEnd] = crc >>> 24;
  out[dataEnd + 1] = (crc >>> 16) & 0xff;
  out[dataEnd + 2] = (crc >>> 8) & 0xff;
  out[dataEnd + 3] = crc & 0xff;
  return out.subarray(dataStart, dataEnd);
}

/** The `tEXt` card chunk for a card in a layout: keyword, NUL, base64 of the compact UTF-8 JSON. */
export function makeCardChunk(card: CardRecord, layout: CardLayout): PngChunk {
  const plan = planCardChunk(card, layout);
  return { name: 'tEXt', data: writeCardChunkInto(plan, new Uint8Array(plan.fileSize), 0) };
}

const IEND_BYTES = writePngChunks([{ name: 'IEND', data: new Uint8Array(0) }]).subarray(8);

/**
 * The PNG file that holds `card`, as ranges of the portrait plus the card chunk: the portrait's
 * chunks in order, less every old "chara" and "ccv3" text chunk, with the new card chunk directly
 * before `IEND`.
 *
 * This is `writePngChunks` over that chunk list, done without copying the portrait: each kept
 * chunk is its own bytes in the portrait (length, type, data, CRC), whose CRC the chunk walk has
 * just verified, so it equals the CRC that a fresh computation gives. Neighbouring kept chunks
 * form one range. Only the card chunk and `IEND` are new bytes.
 */
function planCardPng(portrait: Uint8Array, card: CardRecord, layout: CardLayout): { ranges: Uint8Array[]; chunk: CardChunkPlan } {
  const ranges: Uint8Array[] = [portrait.subarray(0, 8)];
  let runStart = -1; // start of the current run of kept chunks in `portrait`
  let runEnd = -1;
  scanPngChunks(portrait, (type, dataStart, dataEnd) => {
    const dropped = type === TYPE_IEND || (type === TYPE_TEXT && isCardText(portrait.subarray(dataStart, dataEnd)));
    if (!dropped && runStart >= 0) {
      runEnd = dataEnd + 4;
      return;
    }
    if (runStart >= 0) ranges.push(portrait.subarray(runStart, runEnd));
    runStart = dropped ? -1 : dataStart - 8;
    runEnd = dataEnd + 4;
  });
  if (runStart >= 0) ranges.push(portrait.subarray(runStart, runEnd));
  return { ranges, chunk: planCardChunk(card, layout) };
}

/**
 * Embeds a card into a PNG portrait held as bytes: every old "chara" and "ccv3" text chunk is
 * dropped, one new card chunk goes directly before `IEND`, all other chunks keep their order and
 * bytes. Throws the chunk layer's error when the portrait is not a readable PNG. One allocation.
 */
export function writeCardToPngBytes(portrait: Uint8Array, card: CardRecord, layout: CardLayout): Uint8Array<ArrayBuffer> {
  const { ranges, chunk } = planCardPng(portrait, card, layout);
  let total = chunk.fileSize + IEND_BYTES.length;
  for (const range of ranges) total += range.length;
  const out = new Uint8Array(total);
  let at = 0;
  for (const range of ranges) {
    out.set(range, at);
    at += range.length;
  }
  writeCardChunkInto(chunk, out, at);
  out.set(IEND_BYTES, at + chunk.fileSize);
  return out;
}

/**
 * Embeds a card into a PNG portrait blob (see `writeCardToPngBytes`) and returns a new blob of
 * type "image/png". Rejects with the chunk layer's error when the portrait is not a readable PNG.
 */
export async function writeCardToPng(portrait: Blob, card: CardRecord, layout: CardLayout): Promise<Blob> {
  const { ranges, chunk } = planCardPng(await readBlobBytes(portrait), card, layout);
  const chunkBytes = new Uint8Array(chunk.fileSize);
  writeCardChunkInto(chunk, chunkBytes, 0);
  return new Blob([...ranges, chunkBytes, IEND_BYTES] as BlobPart[], { type: 'image/png' });
}
