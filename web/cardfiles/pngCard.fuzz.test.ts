// Hostile input: hundreds of mutated and truncated variants of a real card PNG, made by a seeded
// generator so every run sees the same files. Reading must resolve (a card or nothing), never
// reject or throw, log only under its fixed prefix, and never allocate a buffer larger than the
// file; writing must either give a readable PNG or reject with an Error.

import { afterEach, beforeEach, describe, expect, it, vi, type MockInstance } from 'vitest';
import { createEmptyCard, type CardRecord } from '../model/card';
import { readBlobBytes } from './blobBytes';
import { detectCardVersion } from '../model/layouts';
import { parseJson } from '../model/json';
import { decodeBase64 } from './base64';
import { extractCardFromPngBytes, readCardFromPng, writeCardToPng, type EmbeddedCard } from './pngCard';
import { decodeTextChunk, encodeTextChunk, readPngChunks, writePngChunks, type PngChunk } from './pngChunks';
import { testPng } from './testPng';

/**
 * The card reading rules, read plainly over a chunk list in two passes: the first "ccv3" chunk
 * wins, every text chunk before it (all of them when there is none) must decode; else the first
 * "chara" chunk, which must not hold null. The readers under test walk the file once instead.
 */
function referenceCard(chunks: readonly PngChunk[]): EmbeddedCard | undefined {
  const decodeCard = (text: string) =>
    parseJson(new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(decodeBase64(text)));
  for (const chunk of chunks) {
    if (chunk.name !== 'tEXt') continue;
    const { keyword, text } = decodeTextChunk(chunk.data);
    if (keyword === 'ccv3') return { card: decodeCard(text), detectedVersion: 'v3' };
  }
  for (const chunk of chunks) {
    if (chunk.name !== 'tEXt') continue;
    const { keyword, text } = decodeTextChunk(chunk.data);
    if (keyword !== 'chara') continue;
    const card = decodeCard(text);
    if (card === null) throw new Error('The "chara" chunk holds null');
    return { card, detectedVersion: detectCardVersion(card) };
  }
  return undefined;
}

/** Mulberry32: a small deterministic 32-bit generator. */
function prng(seed: number): () => number {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const CARD: CardRecord = {
  ...createEmptyCard(),
  name: 'Fuzzy — 毛 🐾',
  description: 'A card whose chunk gets mangled.\n'.repeat(20),
  alternate_greetings: ['one', 'two'],
  tags: ['a', 'b'],
};

type Mutation = (bytes: Uint8Array, rnd: () => number) => Uint8Array;
const int = (rnd: () => number, n: number): number => Math.floor(rnd() * n);
const u32 = (b: Uint8Array, at: number, v: number): void => {
  b[at] = v >>> 24;
  b[at + 1] = (v >>> 16) & 0xff;
  b[at + 2] = (v >>> 8) & 0xff;
  b[at + 3] = v & 0xff;
};

/** Offsets of every chunk's length field in a well-formed file. */
function chunkOffsets(bytes: Uint8Array): number[] {
  const out: number[] = [];
  for (let pos = 8; pos + 8 <= bytes.length; ) {
    out.push(pos);
    const len = ((bytes[pos] << 24) | (bytes[pos + 1] << 16) | (bytes[pos + 2] << 8) | bytes[pos + 3]) >>> 0;
    pos += 12 + len;
  }
  return out;
}

/** Rewrites the file's chunks after changing one chunk's data, so every CRC is valid again. */
function rewriteChunk(bytes: Uint8Array, rnd: () => number, change: (data: Uint8Array) => Uint8Array): Uint8Array {
  const chunks = readPngChunks(bytes);
  const texts = chunks.map((c, i) => [c, i] as const).filter(([c]) => c.name === 'tEXt');
  const [, index] = texts.length > 0 && rnd() < 0.8 ? texts[int(rnd, texts.length)] : [null, int(rnd, chunks.length)];
  const next: PngChunk[] = chunks.map((c, i) => (i === index ? { name: c.name, data: change(c.data.slice()) } : c));
  return writePngChunks(next);
}

const MUTATIONS: Record<string, Mutation> = {
  truncate: (b, rnd) => b.slice(0, int(rnd, b.length)),
  flipBytes: (b, rnd) => {
    const out = b.slice();
    for (let k = 1 + int(rnd, 4); k > 0; k--) out[int(rnd, out.length)] ^= 1 + int(rnd, 255);
    return out;
  },
  hugeLength: (b, rnd) => {
    const out = b.slice();
    const offsets = chunkOffsets(out);
    const at = offsets[int(rnd, offsets.length)];
    const values = [0xffffffff, 0xfffffff0, 0x80000000, 0x7fffffff, out.length, out.length - at, int(rnd, 2 ** 32)];
    u32(out, at, values[int(rnd, values.length)]);
    return out;
  },
  randomBytes: (b, rnd) => {
    const out = new Uint8Array(int(rnd, 2 * b.length));
    for (let i = 0; i < out.length; i++) out[i] = int(rnd, 256);
    if (rnd() < 0.5) out.set(b.subarray(0, Math.min(out.length, 8 + int(rnd, 40))));
    return out;
  },
  dropOrRepeatChunkBytes: (b, rnd) => {
    const offsets = chunkOffsets(b);
    const at = offsets[int(rnd, offsets.length)];
    const cut = at + int(rnd, 64);
    return rnd() < 0.5
      ? new Uint8Array([...b.subarray(0, at), ...b.subarray(cut)])
      : new Uint8Array([...b.subarray(0, cut), ...b.subarray(at)]);
  },
  // The rest keep every CRC valid, so the damage reaches the text, base64, UTF-8 and JSON layers.
  nulInText: (b, rnd) =>
    rewriteChunk(b, rnd, (d) => {
      d[int(rnd, d.length)] = 0;
      return d;
    }),
  noNul: (b, rnd) => rewriteChunk(b, rnd, (d) => d.map((x) => (x === 0 ? 0x41 : x))),
  textBytes: (b, rnd) =>
    rewriteChunk(b, rnd, (d) => {
      const alphabet = 'ABCxyz019+/=-_ \n\t\u00ff\u0080*"{}';
      for (let k = 1 + int(rnd, 3); k > 0; k--) d[int(rnd, d.length)] = alphabet.charCodeAt(int(rnd, alphabet.length));
      return d;
    }),
  textTruncate: (b, rnd) => rewriteChunk(b, rnd, (d) => d.slice(0, int(rnd, d.length + 1))),
  reorderChunks: (b, rnd) => {
    const chunks = readPngChunks(b);
    for (let i = chunks.length - 1; i > 0; i--) {
      const j = int(rnd, i + 1);
      [chunks[i], chunks[j]] = [chunks[j], chunks[i]];
    }
    return writePngChunks(chunks);
  },
};

const VARIANTS_PER_MUTATION = 60;

let errorSpy: MockInstance<typeof console.error>;
beforeEach(() => {
  errorSpy = vi.spyOn(console, 'error').mockImplementation(() => undefined);
});
afterEach(() => {
  errorSpy.mockRestore();
  vi.unstubAllGlobals();
});

/** A blob-like file whose stream hands over its bytes in pieces of 1 to 40 bytes. */
function pieceStream(bytes: Uint8Array, rnd: () => number): Blob {
  let at = 0;
  const stream = () =>
    new ReadableStream<Uint8Array>({
      pull(controller) {
        if (at >= bytes.length) return controller.close();
        const n = 1 + int(rnd, 40);
        controller.enqueue(bytes.slice(at, at + n));
        at += n;
      },
    });
  return { size: bytes.length, stream } as unknown as Blob;
}

/** A result or the message of what was thrown. */
function outcome(run: () => unknown): unknown {
  try {
    return { value: run() };
  } catch (error) {
    return { error: (error as Error).message };
  }
}

/** Records the largest `new Uint8Array(n)` made while `run` goes on. */
async function largestAllocation<T>(run: () => Promise<T>): Promise<[T, number]> {
  const Original = Uint8Array;
  let largest = 0;
  class Tracking extends Original {
    constructor(...args: unknown[]) {
      if (typeof args[0] === 'number') largest = Math.max(largest, args[0]);
      super(...(args as [number]));
    }
  }
  vi.stubGlobal('Uint8Array', Tracking);
  try {
    return [await run(), largest];
  } finally {
    vi.unstubAllGlobals();
  }
}

describe('reading hostile PNG files', () => {
  let original: Uint8Array;
  beforeEach(async () => {
    const portrait = testPng({ afterIhdr: [encodeTextChunk('Comment', 'fuzz fixture')] });
    original = await readBlobBytes(await writeCardToPng(new Blob([portrait as BlobPart]), CARD, 'v2'));
  });

  it.each(Object.keys(MUTATIONS))('survives %s variants', async (name) => {
    const rnd = prng(0x5eed + name.length * 7919 + name.charCodeAt(0));
    const outcomes = { card: 0, nothing: 0 };
    for (let v = 0; v < VARIANTS_PER_MUTATION; v++) {
      const variant = MUTATIONS[name](original, rnd);
      const blob = new Blob([variant as BlobPart], { type: 'image/png' });
      const [found, largest] = await largestAllocation(() => readCardFromPng(blob));
      expect(largest, `variant ${v}`).toBeLessThanOrEqual(Math.max(variant.length, 64));
      if (found === undefined) outcomes.nothing++;
      else {
        outcomes.card++;
        expect(['v1', 'v1x', 'v2', 'v3']).toContain(found.detectedVersion);
      }
      for (const call of errorSpy.mock.calls) expect(call[0]).toBe('Error extracting card from PNG:');

      // The one-walk readers agree with the plain two-pass reading over a chunk list: the same
      // card, or the same error (the streaming reader logs it).
      const expected = outcome(() => referenceCard(readPngChunks(variant)));
      expect(outcome(() => extractCardFromPngBytes(variant)), `variant ${v}`).toEqual(expected);
      const logged = errorSpy.mock.calls.map((call) => (call[1] as Error).message);
      expect(found === undefined && logged.length ? { error: logged[0] } : { value: found }, `variant ${v}`).toEqual(
        expected,
      );
      errorSpy.mockClear();

      // Read as a stream cut into pieces of random sizes, the outcome is the same.
      const inPieces = await readCardFromPng(pieceStream(variant, rnd), 'stream');
      const loggedInPieces = errorSpy.mock.calls.map((call) => (call[1] as Error).message);
      expect(inPieces === undefined && loggedInPieces.length ? { error: loggedInPieces[0] } : { value: inPieces }).toEqual(
        expected,
      );
      errorSpy.mockClear();

      // Writing into the same bytes either gives a readable PNG or rejects with an Error.
      try {
        const written = await readBlobBytes(await writeCardToPng(blob, CARD, 'v3'));
        expect(readPngChunks(written).at(-1)?.name).toBe('IEND');
        expect((await readCardFromPng(new Blob([written as BlobPart])))?.detectedVersion).toBe('v3');
      } catch (error) {
        expect(error).toBeInstanceOf(Error);
      }
    }
    // Most damage is caught; the count is here only to show the variants did something.
    expect(outcomes.card + outcomes.nothing).toBe(VARIANTS_PER_MUTATION);
    expect(outcomes.nothing).toBeGreaterThan(0);
  });

  it('reads the unmutated fixture', async () => {
    const found = await readCardFromPng(new Blob([original as BlobPart]));
    expect(found?.detectedVersion).toBe('v2');
  });
});
