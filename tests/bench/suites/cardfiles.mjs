// Card file benchmarks: CRC-32, reading and writing PNG cards, and the pieces in between.
// Portraits are valid PNG structures (IHDR, 64 KB IDAT chunks of pseudo-random bytes, IEND);
// the card is about 2 MB of compact JSON with some non-ASCII text.
/* global benchTime, benchRandomBytes, MiB */

import { fileURLToPath } from 'node:url';
import { defineBenchmark } from '../registry.mjs';

const PORTRAIT_MB = [1, 20];
const AIMS = { crc32: 500, write: 200, read: 400 };

// Portrait and card makers, and the big-portrait measurement, live in one module that the
// desktop run bundles too.
const BIG_PORTRAIT = `/@fs${fileURLToPath(new URL('../bigPortrait.ts', import.meta.url))}`;

/** Installs `window.cardBench` in the page: portrait and card makers shared by the benchmarks. */
async function installCardBench(page) {
  await page.evaluate(async (entry) => {
    const { benchPortrait, benchCard, cardLabel } = await import(entry);
    window.cardBench = { portrait: benchPortrait, card: benchCard, label: cardLabel };
  }, BIG_PORTRAIT);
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
    log(name);
    const samples = [];
    let bytes = 0;
    for (let r = 0; r < runs; r++) {
      const context = await browser.newContext();
      const fresh = await context.newPage();
      await fresh.goto(page.url());
      const result = await fresh.evaluate(
        async ({ name, entry }) => {
          const { readCardFromPng, writeCardToPng } = await import('/cardfiles/pngCard.ts');
          const { benchCard, benchPortrait, previousRead, previousWrite } = await import(entry);
          const card = benchCard(2 * 1024 * 1024);
          const portrait = benchPortrait(23 * 1024 * 1024);
          const file = await writeCardToPng(portrait, card, 'v3');
          const calls = {
            'blob.arrayBuffer()': () => file.arrayBuffer(),
            'readCardFromPng, previous way (whole file)': () => previousRead(file),
            'readCardFromPng, streamed': () => readCardFromPng(file),
            'writeCardToPng, previous way (whole file)': () => previousWrite(portrait, card),
            'writeCardToPng, streamed': () => writeCardToPng(portrait, card, 'v3'),
            'writeCardToPng, previous way, then arrayBuffer()': async () => (await previousWrite(portrait, card)).arrayBuffer(),
            'writeCardToPng, streamed, then arrayBuffer()': async () => (await writeCardToPng(portrait, card, 'v3')).arrayBuffer(),
          };
          const t0 = performance.now();
          await calls[name]();
          return { ms: performance.now() - t0, bytes: (name.startsWith('write') ? portrait : file).size };
        },
        { name, entry: BIG_PORTRAIT },
      );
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
    const warm = await page.evaluate(async (entry) => (await import(entry)).measureBigPortrait(), BIG_PORTRAIT);
    log('first calls in fresh pages');
    return [...warm, ...(await firstCallFigures(page, log))];
  },
});
