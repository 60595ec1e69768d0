// Card file benchmarks: CRC-32, reading and writing PNG cards, and the pieces in between.
// Portraits are valid PNG structures (IHDR, 64 KB IDAT chunks of pseudo-random bytes, IEND);
// the card is about 2 MB of compact JSON with some non-ASCII text.
/* global benchTime, benchRandomBytes, MiB */

import { defineBenchmark } from '../registry.mjs';

const PORTRAIT_MB = [1, 20];
const AIMS = { crc32: 500, write: 200, read: 400 };

/** Installs `window.cardBench` in the page: portrait and card makers shared by the benchmarks. */
async function installCardBench(page) {
  await page.evaluate(async () => {
    const { writePngChunks } = await import('/cardfiles/pngChunks.ts');
    const { ihdrChunk } = await import('/cardfiles/testPng.ts');
    const { createEmptyCard } = await import('/model/card.ts');
    const { stringifyJson } = await import('/model/json.ts');
    const { toV3 } = await import('/model/layouts.ts');
    const { extractCardFromPngBytes, makeCardChunk } = await import('/cardfiles/pngCard.ts');
    const { readBlobBytes } = await import('/cardfiles/blobBytes.ts');
    const { scanPngChunks } = await import('/cardfiles/pngChunks.ts');
    const iend = writePngChunks([{ name: 'IEND', data: new Uint8Array(0) }]).subarray(8);
    window.cardBench = {
      /** How reading went before it streamed: the whole file into fresh memory, then walked. */
      async previousRead(file) {
        return extractCardFromPngBytes(await readBlobBytes(file), true);
      },
      /**
       * How writing went before it streamed: the whole portrait into fresh memory, walked, and its
       * kept bytes joined with a fresh card chunk into a blob (the bench portraits have no text
       * chunks, so what is kept is everything before IEND).
       */
      async previousWrite(portrait, card) {
        const bytes = await readBlobBytes(portrait);
        let end = 8;
        scanPngChunks(bytes, (type, dataStart, dataEnd) => {
          if (type !== 0x49454e44) end = dataEnd + 4;
        });
        const chunk = makeCardChunk(card, 'v3');
        const head = new Uint8Array(8);
        new DataView(head.buffer).setUint32(0, chunk.data.length);
        head.set([0x74, 0x45, 0x58, 0x74], 4);
        const crc = new Uint8Array(4); // the CRC's bytes do not change the timing
        return new Blob([bytes.subarray(0, end), head, chunk.data, crc, iend], { type: 'image/png' });
      },
      /** A PNG blob of about `bytes` bytes, without a card. */
      portrait(bytes) {
        const chunks = [ihdrChunk(2048, 2048)];
        let left = bytes - 8 - 25 - 12;
        let seed = 1;
        while (left > 12) {
          const n = Math.min(65536, left - 12);
          chunks.push({ name: 'IDAT', data: benchRandomBytes(n, seed++) });
          left -= n + 12;
        }
        chunks.push({ name: 'IEND', data: new Uint8Array(0) });
        return new Blob([writePngChunks(chunks)], { type: 'image/png' });
      },
      /** "2.0 MB card": the size of the card's compact V3 JSON. */
      label(card) {
        return `${(new TextEncoder().encode(stringifyJson(toV3(card))).length / MiB).toFixed(1)} MB card`;
      },
      /** A card of about `bytes` bytes of compact JSON. */
      card(bytes) {
        const line = 'She walks the rainy streets of 夜桜 at night — “quietly”, humming. 🌧️\n';
        const lineBytes = new TextEncoder().encode(JSON.stringify(line)).length - 2;
        const greetings = Array.from({ length: 50 }, (_, i) => `Greeting ${i}: ${line.repeat(40)}`);
        const base = { ...createEmptyCard(), name: 'Benchmark — 夜桜', alternate_greetings: greetings, tags: ['bench'] };
        const used = new TextEncoder().encode(stringifyJson(base)).length;
        const description = line.repeat(Math.max(0, Math.round((bytes - used) / lineBytes)));
        return { ...base, description };
      },
    };
  });
}

defineBenchmark({
  name: 'cardfiles.crc32',
  description: 'CRC-32 over 1 MB and 20 MB of bytes',
  async run({ page }) {
    return page.evaluate(
      async ({ sizes, aim }) => {
        const { crc32 } = await import('/cardfiles/crc32.ts');
        const rows = [];
        for (const mb of sizes) {
          const bytes = benchRandomBytes(mb * MiB);
          const t = await benchTime(() => crc32(bytes));
          rows.push({ case: `${mb} MB buffer`, bytes: bytes.length, ms: t.medianMs, aimMBps: mb >= 20 ? aim : undefined });
        }
        return rows;
      },
      { sizes: PORTRAIT_MB, aim: AIMS.crc32 },
    );
  },
});

defineBenchmark({
  name: 'cardfiles.writeCardToPng',
  description: 'embed a 2 MB card into 1 MB and 20 MB portraits (size: the PNG written)',
  async run({ page }) {
    await installCardBench(page);
    return page.evaluate(
      async ({ sizes, aim }) => {
        const { writeCardToPng, writeCardToPngBytes } = await import('/cardfiles/pngCard.ts');
        const { readBlobBytes } = await import('/cardfiles/blobBytes.ts');
        const card = cardBench.card(2 * MiB);
        const label = cardBench.label(card);
        const rows = [];
        for (const mb of sizes) {
          const portrait = cardBench.portrait(mb * MiB);
          const portraitBytes = await readBlobBytes(portrait);
          for (const layout of ['v2', 'v3']) {
            const out = await writeCardToPng(portrait, card, layout);
            const t = await benchTime(() => writeCardToPng(portrait, card, layout));
            rows.push({
              case: `${mb} MB portrait + ${label}, ${layout}, blob to blob`,
              bytes: out.size,
              ms: t.medianMs,
              aimMBps: mb >= 20 ? aim : undefined,
            });
          }
          const outBytes = writeCardToPngBytes(portraitBytes, card, 'v3');
          const tb = await benchTime(() => writeCardToPngBytes(portraitBytes, card, 'v3'));
          rows.push({ case: `${mb} MB portrait + ${label}, v3, bytes to bytes`, bytes: outBytes.length, ms: tb.medianMs });
        }
        return rows;
      },
      { sizes: PORTRAIT_MB, aim: AIMS.write },
    );
  },
});

defineBenchmark({
  name: 'cardfiles.readCardFromPng',
  description: 'read the 2 MB card back out of 1 MB and 20 MB portraits (size: the PNG read)',
  async run({ page }) {
    await installCardBench(page);
    return page.evaluate(
      async ({ sizes, aim }) => {
        const { readCardFromPng, writeCardToPng, extractCardFromPngBytes } = await import('/cardfiles/pngCard.ts');
        const { readBlobBytes } = await import('/cardfiles/blobBytes.ts');
        const card = cardBench.card(2 * MiB);
        const label = cardBench.label(card);
        const rows = [];
        for (const mb of sizes) {
          for (const layout of ['v2', 'v3']) {
            const file = await writeCardToPng(cardBench.portrait(mb * MiB), card, layout);
            const found = await readCardFromPng(file);
            if (!found || found.detectedVersion !== layout) throw new Error('the card did not read back');
            const t = await benchTime(() => readCardFromPng(file));
            rows.push({
              case: `${mb} MB portrait + ${label}, ${layout}, from blob`,
              bytes: file.size,
              ms: t.medianMs,
              aimMBps: mb >= 20 ? aim : undefined,
            });
            if (layout === 'v3') {
              const bytes = await readBlobBytes(file);
              const tb = await benchTime(() => extractCardFromPngBytes(bytes));
              rows.push({ case: `${mb} MB portrait + ${label}, v3, from bytes`, bytes: bytes.length, ms: tb.medianMs });
            }
          }
        }
        return rows;
      },
      { sizes: PORTRAIT_MB, aim: AIMS.read },
    );
  },
});

defineBenchmark({
  name: 'cardfiles.parts',
  description: 'the steps of reading and writing, one by one (20 MB portrait, 2 MB card)',
  async run({ page }) {
    await installCardBench(page);
    return page.evaluate(async () => {
      const { readPngChunks, writePngChunks } = await import('/cardfiles/pngChunks.ts');
      const { encodeBase64Bytes, decodeBase64Bytes } = await import('/cardfiles/base64.ts');
      const { readBlobBytes } = await import('/cardfiles/blobBytes.ts');
      const { parseJson, stringifyJson } = await import('/model/json.ts');
      const { toV3 } = await import('/model/layouts.ts');
      const card = cardBench.card(2 * MiB);
      const portrait = cardBench.portrait(20 * MiB);
      const bytes = await readBlobBytes(portrait);
      const chunks = readPngChunks(bytes);
      const json = stringifyJson(toV3(card));
      const utf8 = new TextEncoder().encode(json);
      const b64 = encodeBase64Bytes(utf8);
      const rows = [];
      const time = async (name, size, fn) => {
        const t = await benchTime(fn);
        rows.push({ case: name, bytes: size, ms: t.medianMs });
      };
      await time('stringifyJson (compact), card', utf8.length, () => stringifyJson(toV3(card)));
      await time('TextEncoder, card', utf8.length, () => new TextEncoder().encode(json));
      await time('base64 encode, card', utf8.length, () => encodeBase64Bytes(utf8));
      await time('base64 decode, card', b64.length, () => decodeBase64Bytes(b64));
      await time('TextDecoder (fatal), card', utf8.length, () => new TextDecoder('utf-8', { fatal: true }).decode(utf8));
      await time('parseJson, card', utf8.length, () => parseJson(json));
      await time('readPngChunks, 20 MB', bytes.length, () => readPngChunks(bytes));
      await time('writePngChunks, 20 MB', bytes.length, () => writePngChunks(chunks));
      await time('Blob.arrayBuffer, 20 MB', bytes.length, () => readBlobBytes(portrait));
      await time('new Blob of 20 MB bytes', bytes.length, () => new Blob([bytes], { type: 'image/png' }));
      return rows;
    });
  },
});

/**
 * The calls of `cardfiles.bigPortrait` once each, as a user meets them: the first call in a fresh
 * page (a new renderer), whose memory is not yet touched. Each case runs in `runs` fresh pages; the
 * median counts.
 */
async function firstCallFigures(page, log, runs = 3) {
  const browser = page.context().browser();
  const cases = [
    'blob.arrayBuffer()',
    'readCardFromPng, previous way (whole file)',
    'readCardFromPng, streamed',
    'writeCardToPng, previous way (whole file)',
    'writeCardToPng, streamed',
    'writeCardToPng, previous way, then arrayBuffer()',
    'writeCardToPng, streamed, then arrayBuffer()',
  ];
  const rows = [];
  for (const name of cases) {
    const samples = [];
    let bytes = 0;
    log(name);
    for (let r = 0; r < runs; r++) {
      const context = await browser.newContext();
      const fresh = await context.newPage();
      await fresh.goto(page.url());
      await fresh.evaluate(() => {
        window.MiB = 1024 * 1024;
        window.benchRandomBytes = (n, seed = 1) => {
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
        };
      });
      await installCardBench(fresh);
      const result = await fresh.evaluate(async (name) => {
        const { readCardFromPng, writeCardToPng } = await import('/cardfiles/pngCard.ts');
        const card = cardBench.card(2 * MiB);
        const portrait = cardBench.portrait(23 * MiB);
        const file = await writeCardToPng(portrait, card, 'v3');
        const calls = {
          'blob.arrayBuffer()': () => file.arrayBuffer(),
          'readCardFromPng, previous way (whole file)': () => cardBench.previousRead(file),
          'readCardFromPng, streamed': () => readCardFromPng(file),
          'writeCardToPng, previous way (whole file)': () => cardBench.previousWrite(portrait, card),
          'writeCardToPng, streamed': () => writeCardToPng(portrait, card, 'v3'),
          'writeCardToPng, previous way, then arrayBuffer()': async () =>
            (await cardBench.previousWrite(portrait, card)).arrayBuffer(),
          'writeCardToPng, streamed, then arrayBuffer()': async () => (await writeCardToPng(portrait, card, 'v3')).arrayBuffer(),
        };
        const t0 = performance.now();
        await calls[name]();
        return { ms: performance.now() - t0, bytes: (name.startsWith('write') ? portrait : file).size };
      }, name);
      await context.close();
      samples.push(result.ms);
      bytes = result.bytes;
    }
    samples.sort((a, b) => a - b);
    rows.push({ case: `first call in a fresh page: ${name}`, bytes, ms: samples[samples.length >> 1] });
  }
  return rows;
}

defineBenchmark({
  name: 'cardfiles.bigPortrait',
  description:
    'a 23 MB portrait carrying a 2 MB card: the card calls beside the plain reads a read must beat, and the previous whole-file way; ' +
    'repeated (warm memory) and as first calls in fresh pages',
  async run({ page, log }) {
    await installCardBench(page);
    const warm = await page.evaluate(async () => {
      const { readCardFromPng, writeCardToPng } = await import('/cardfiles/pngCard.ts');
      const { PIECE_SIZE } = await import('/cardfiles/blobBytes.ts');
      const card = cardBench.card(2 * MiB);
      const label = cardBench.label(card);
      const portrait = cardBench.portrait(23 * MiB);
      const file = await writeCardToPng(portrait, card, 'v3');
      const rows = [];
      const time = async (name, blob, fn) => {
        const t = await benchTime(fn, { minRuns: 9 });
        rows.push({ case: name, bytes: blob.size, ms: t.medianMs });
      };
      const check = (found) => {
        if (!found || found.detectedVersion !== 'v3') throw new Error('the card did not read back');
      };

      // What a read must beat.
      await time(`blob.arrayBuffer(), PNG with a ${label}`, file, () => file.arrayBuffer());
      let window = new ArrayBuffer(PIECE_SIZE);
      await time('blob.stream() into one reused window', file, async () => {
        const reader = file.stream().getReader({ mode: 'byob' });
        for (;;) {
          const { value, done } = await reader.read(new Uint8Array(window));
          window = value.buffer;
          if (done) break;
        }
      });

      // Reading: the previous way, and streamed by each way of reading a blob in pieces.
      await time('readCardFromPng, previous way (whole file)', file, async () => check(await cardBench.previousRead(file)));
      for (const method of ['byob', 'stream', 'slices']) {
        await time(`readCardFromPng, streamed (${method})`, file, async () => check(await readCardFromPng(file, method)));
      }

      // Writing: the previous way, and now (a blob of slices of the portrait); then with what an
      // export does with the result (reads it out). Size: the portrait.
      const previousWrite = () => cardBench.previousWrite(portrait, card);
      await time('writeCardToPng, previous way (whole file)', portrait, previousWrite);
      await time('writeCardToPng, previous way, then arrayBuffer()', portrait, async () => (await previousWrite()).arrayBuffer());
      for (const method of ['byob', 'stream', 'slices']) {
        await time(`writeCardToPng, streamed (${method})`, portrait, () => writeCardToPng(portrait, card, 'v3', method));
      }
      await time('writeCardToPng, streamed, then arrayBuffer()', portrait, async () =>
        (await writeCardToPng(portrait, card, 'v3')).arrayBuffer(),
      );
      return rows;
    });
    log('first calls in fresh pages');
    return [...warm, ...(await firstCallFigures(page, log))];
  },
});
