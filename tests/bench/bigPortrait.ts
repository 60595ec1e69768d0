// The big-portrait figures, measured inside the page: a 23 MB portrait carrying a 2 MB card, read
// and written by the card calls, beside the plain reads a read must beat and the previous
// whole-file way. The Chromium suite (suites/cardfiles.mjs) imports this module through the dev
// server; the desktop run (desktop-cardfiles.mjs) bundles it and runs it in the shell's web view.
import { createEmptyCard, type CardRecord } from '../../web/model/card';
import { stringifyJson } from '../../web/model/json';
import { toV3 } from '../../web/model/layouts';
import { extractCardFromPngBytes, makeCardChunk, readCardFromPng, writeCardToPng } from '../../web/cardfiles/pngCard';
import { readBlobBytes, type PieceMethod } from '../../web/cardfiles/blobBytes';
import { ihdrChunk } from '../../web/cardfiles/testPng';
import { scanPngChunks, TYPE_IEND, writePngChunks, type PngChunk } from '../../web/cardfiles/pngChunks';

export interface Row {
  readonly case: string;
  readonly bytes: number;
  readonly ms: number;
}

const MiB = 1024 * 1024;

/** Deterministic pseudo-random bytes (xorshift32). */
function randomBytes(n: number, seed: number): Uint8Array {
  const words = new Uint32Array(Math.ceil(n / 4));
  let x = seed >>> 0 || 1;
  for (let i = 0; i < words.length; i++) {
    x ^= x << 13;
    x >>>= 0;
    x ^= x >>> 17;
    x ^= x << 5;
    x >>>= 0;
    words[i] = x;
  }
  return new Uint8Array(words.buffer, 0, n);
}

/** A PNG blob of about `bytes` bytes: IHDR, 64 KB IDAT chunks of pseudo-random bytes, IEND. */
export function benchPortrait(bytes: number): Blob {
  const chunks: PngChunk[] = [ihdrChunk(2048, 2048)];
  let left = bytes - 8 - 25 - 12;
  let seed = 1;
  while (left > 12) {
    const n = Math.min(65536, left - 12);
    chunks.push({ name: 'IDAT', data: randomBytes(n, seed++) });
    left -= n + 12;
  }
  chunks.push({ name: 'IEND', data: new Uint8Array(0) });
  return new Blob([writePngChunks(chunks)], { type: 'image/png' });
}

/** A card of about `bytes` bytes of compact V3 JSON, with some non-ASCII text. */
export function benchCard(bytes: number): CardRecord {
  const line = 'She walks the rainy streets of 夜桜 at night — “quietly”, humming. 🌧️\n';
  const lineBytes = new TextEncoder().encode(JSON.stringify(line)).length - 2;
  const greetings = Array.from({ length: 50 }, (_, i) => `Greeting ${i}: ${line.repeat(40)}`);
  const base = { ...createEmptyCard(), name: 'Benchmark — 夜桜', alternate_greetings: greetings, tags: ['bench'] };
  const used = new TextEncoder().encode(stringifyJson(base)).length;
  return { ...base, description: line.repeat(Math.max(0, Math.round((bytes - used) / lineBytes))) };
}

/** "2.0 MB card": the size of the card's compact V3 JSON. */
export function cardLabel(card: CardRecord): string {
  return `${(new TextEncoder().encode(stringifyJson(toV3(card))).length / MiB).toFixed(1)} MB card`;
}

/** How reading went before it streamed: the whole file into fresh memory, then walked. */
export async function previousRead(file: Blob): ReturnType<typeof readCardFromPng> {
  return extractCardFromPngBytes(await readBlobBytes(file), true);
}

const IEND = writePngChunks([{ name: 'IEND', data: new Uint8Array(0) }]).subarray(8);

/**
 * How writing went before it streamed: the whole portrait into fresh memory, walked, and its kept
 * bytes joined with a fresh card chunk into a blob (bench portraits hold no text chunks, so what
 * is kept is everything before IEND).
 */
export async function previousWrite(portrait: Blob, card: CardRecord): Promise<Blob> {
  const bytes = await readBlobBytes(portrait);
  let end = 8;
  scanPngChunks(bytes, (type, _dataStart, dataEnd) => {
    if (type !== TYPE_IEND) end = dataEnd + 4;
  });
  const chunk = makeCardChunk(card, 'v3');
  const head = new Uint8Array(8);
  new DataView(head.buffer).setUint32(0, chunk.data.length);
  head.set([0x74, 0x45, 0x58, 0x74], 4);
  const crc = new Uint8Array(4); // the CRC's bytes do not change the timing
  return new Blob([bytes.subarray(0, end), head, chunk.data as BlobPart, crc, IEND], { type: 'image/png' });
}

/** Median milliseconds of `fn` over at least `minRuns` runs and about `minMs`, after warm-up. */
async function median(fn: () => unknown, minRuns = 9, minMs = 1500): Promise<number> {
  for (let i = 0; i < 2; i++) await fn();
  const samples: number[] = [];
  const start = performance.now();
  while (samples.length < minRuns || (performance.now() - start < minMs && samples.length < 60)) {
    const t0 = performance.now();
    await fn();
    samples.push(performance.now() - t0);
  }
  samples.sort((a, b) => a - b);
  return samples[samples.length >> 1];
}

/** Every figure, repeated in one page (warm memory), the default way of reading and each way in turn. */
export async function measureBigPortrait(methods: readonly PieceMethod[] = ['stream', 'slices']): Promise<Row[]> {
  const card = benchCard(2 * MiB);
  const portrait = benchPortrait(23 * MiB);
  const file = await writeCardToPng(portrait, card, 'v3');
  const rows: Row[] = [];
  const time = async (name: string, blob: Blob, fn: () => unknown): Promise<void> => {
    rows.push({ case: name, bytes: blob.size, ms: await median(fn) });
  };
  const check = (found: Awaited<ReturnType<typeof readCardFromPng>>): void => {
    if (!found || found.detectedVersion !== 'v3') throw new Error('the card did not read back');
  };

  // What a read must beat.
  await time(`blob.arrayBuffer(), PNG with a ${cardLabel(card)}`, file, () => file.arrayBuffer());

  // Reading: the previous way, and streamed by each way of reading a blob in pieces.
  await time('readCardFromPng, previous way (whole file)', file, async () => check(await previousRead(file)));
  await time('readCardFromPng, streamed (the default way)', file, async () => check(await readCardFromPng(file)));
  for (const method of methods) {
    await time(`readCardFromPng, streamed (${method})`, file, async () => check(await readCardFromPng(file, method)));
  }

  // Writing: the previous way, and now (a blob of slices of the portrait); then with what an
  // export does with the result (reads it out). Size: the portrait.
  await time('writeCardToPng, previous way (whole file)', portrait, () => previousWrite(portrait, card));
  await time('writeCardToPng, previous way, then arrayBuffer()', portrait, async () =>
    (await previousWrite(portrait, card)).arrayBuffer(),
  );
  await time('writeCardToPng, streamed (the default way)', portrait, () => writeCardToPng(portrait, card, 'v3'));
  for (const method of methods) {
    await time(`writeCardToPng, streamed (${method})`, portrait, () => writeCardToPng(portrait, card, 'v3', method));
  }
  await time('writeCardToPng, streamed, then arrayBuffer()', portrait, async () =>
    (await writeCardToPng(portrait, card, 'v3')).arrayBuffer(),
  );
  return rows;
}
