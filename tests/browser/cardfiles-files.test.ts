// Card files in a real Chromium: downloads, and PNG cards written and read by the page.
import { describe, expect, it } from 'vitest';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { downloadedBytes, useBrowser } from './harness';

type CardFiles = typeof import('../../web/cardfiles/cardJson') &
  typeof import('../../web/cardfiles/pngCard') &
  typeof import('../../web/cardfiles/testPng') &
  typeof import('../../web/cardfiles/pngChunks') &
  typeof import('../../web/cardfiles/base64') &
  typeof import('../../web/cardfiles/blobBytes') &
  typeof import('../../web/model/layouts') &
  typeof import('../../web/model/card') &
  typeof import('../../web/model/json');
// Installed by openPage: loads the modules above inside the page.
declare function loadCardFiles(): Promise<CardFiles>;

const fx = useBrowser();

async function openPage(): Promise<Page> {
  const page = await fx.newPage();
  // Vitest rewrites `import()` inside test functions, so the page gets its own loader.
  await page.evaluate(`window.loadCardFiles = async () => Object.assign({},
    await import('/cardfiles/cardJson.ts'), await import('/cardfiles/pngCard.ts'),
    await import('/cardfiles/testPng.ts'), await import('/model/card.ts'), await import('/model/json.ts'),
    await import('/cardfiles/pngChunks.ts'), await import('/cardfiles/base64.ts'), await import('/model/layouts.ts'),
    await import('/cardfiles/blobBytes.ts'))`);
  return page;
}

describe('downloads', () => {
  it('downloadBlob offers the bytes under the given name', async () => {
    const page = await openPage();
    const [download] = await Promise.all([
      page.waitForEvent('download'),
      page.evaluate(async () => {
        const m = await loadCardFiles();
        const bytes = new Uint8Array(70_000).map((_, i) => (i * 31) & 0xff);
        m.downloadBlob(new Blob([bytes], { type: 'application/octet-stream' }), 'portrait — 1.bin');
      }),
    ]);
    expect(download.suggestedFilename()).toBe('portrait — 1.bin');
    const saved = await downloadedBytes(download);
    expect(saved.length).toBe(70_000);
    expect(saved.every((b, i) => b === ((i * 31) & 0xff))).toBe(true);
    expect(await page.evaluate(() => document.querySelectorAll('a').length)).toBe(0);
  });

  it('downloadCardJson downloads the two-space JSON text, UTF-8 without BOM', async () => {
    const page = await openPage();
    const [download, expected] = await Promise.all([
      page.waitForEvent('download'),
      page.evaluate(async () => {
        const m = await loadCardFiles();
        const card = { ...m.createEmptyCard(), name: 'Zoë — 夜桜 🌸', description: 'a\nb' };
        m.downloadCardJson(card, 'v1', 'Zoe.json');
        return m.serializeCardJson(card, 'v1');
      }),
    ]);
    expect(download.suggestedFilename()).toBe('Zoe.json');
    const saved = await downloadedBytes(download);
    expect(saved.subarray(0, 3).equals(Buffer.from([0xef, 0xbb, 0xbf]))).toBe(false);
    expect(saved.toString('utf8')).toBe(expected);
    expect(expected.split('\n')).toHaveLength(8);
    expect(expected).toContain('"name": "Zoë — 夜桜 🌸"');
  });
});

describe('PNG cards in the browser', () => {
  it('writes a card into a PNG that pngcheck accepts and that reads back in every layout', async () => {
    const page = await openPage();
    const results = await page.evaluate(async () => {
      const m = await loadCardFiles();
      const card = {
        ...m.createEmptyCard(),
        name: 'Zoë — 夜桜 🌸',
        description: 'Long text. '.repeat(5000),
        alternate_greetings: ['hi'],
        tags: ['x'],
      };
      const portrait = new Blob([m.testPng({ width: 40, height: 60 })], { type: 'image/png' });
      const out = [];
      for (const layout of ['v1', 'v1x', 'v2', 'v3'] as const) {
        const written = await m.writeCardToPng(portrait, card, layout);
        const found = await m.readCardFromPng(written);
        // The browser itself still decodes the image.
        const bitmap = await createImageBitmap(written);
        out.push({
          layout,
          bytes: Array.from(new Uint8Array(await written.arrayBuffer())),
          found: found && { version: found.detectedVersion, json: m.stringifyJson(found.card) },
          size: [bitmap.width, bitmap.height],
        });
      }
      return out;
    });
    const dir = mkdtempSync(join(tmpdir(), 'quorvel-browser-png-'));
    try {
      for (const r of results) {
        expect(r.found?.version).toBe(r.layout);
        expect(r.found?.json).toContain('"name":"Zoë — 夜桜 🌸"');
        expect(r.size).toEqual([40, 60]);
        const file = join(dir, `${r.layout}.png`);
        writeFileSync(file, Uint8Array.from(r.bytes));
        expect(execFileSync('pngcheck', ['-q', file], { encoding: 'utf8' })).toBe('');
      }
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });

  it('reads nothing from a damaged file and logs why', async () => {
    const page = await openPage();
    const messages: string[] = [];
    page.on('console', (msg) => messages.push(msg.text()));
    const found = await page.evaluate(async () => {
      const m = await loadCardFiles();
      const bytes = m.testPng();
      bytes[40] ^= 0xff;
      return (await m.readCardFromPng(new Blob([bytes]))) ?? null;
    });
    expect(found).toBeNull();
    await expect.poll(() => messages.join('\n')).toContain('Error extracting card from PNG:');
  });

  it('decodes text chunk bytes 0x80 to 0x9F as the characters of the same code, not as windows-1252', async () => {
    const page = await openPage();
    const decoded = await page.evaluate(async () => {
      const m = await loadCardFiles();
      const high = Array.from({ length: 0xa0 - 0x80 }, (_, i) => 0x80 + i);
      const data = new Uint8Array([0x4b, 0x80, 0x9f, 0, ...high, 0xa0, 0xe9, 0xff]);
      const { keyword, text } = m.decodeTextChunk(data);
      return { keyword: Array.from(keyword, (c) => c.charCodeAt(0)), text: Array.from(text, (c) => c.charCodeAt(0)) };
    });
    // The browser's "latin1" decoder would give U+20AC for 0x80 and U+0178 for 0x9F.
    expect(decoded.keyword).toEqual([0x4b, 0x80, 0x9f]);
    expect(decoded.text).toEqual([...Array.from({ length: 0x20 }, (_, i) => 0x80 + i), 0xa0, 0xe9, 0xff]);
  });

  it('reads and writes the same through every way of reading a blob in pieces', async () => {
    const page = await openPage();
    const messages: string[] = [];
    page.on('console', (msg) => messages.push(msg.text()));
    const results = await page.evaluate(async () => {
      const m = await loadCardFiles();
      const card = { ...m.createEmptyCard(), name: 'Zoë — 夜桜 🌸', description: 'Long — 長い text. '.repeat(40_000) };
      // A portrait of many pieces' worth, with an old card and a comment to keep.
      const filler = { name: 'zzZz', data: new Uint8Array(700_000).map((_, i) => i * 7) };
      const portraitBytes = m.testPng({
        afterIhdr: [m.encodeTextChunk('chara', m.encodeBase64(new TextEncoder().encode('{"name":"old"}'))), filler],
        beforeIend: [m.encodeTextChunk('Comment', 'kept')],
      });
      const portrait = new File([portraitBytes], 'portrait.png', { type: 'image/png' });
      const expected = m.writeCardToPngBytes(portraitBytes, card, 'v3');
      const damaged = expected.slice();
      damaged[damaged.length - 30] ^= 1; // inside the card chunk
      const out = [];
      for (const method of [undefined, 'stream', 'slices'] as const) {
        const written = await m.writeCardToPng(portrait, card, 'v3', method);
        const bytes = new Uint8Array(await written.arrayBuffer());
        const found = await m.readCardFromPng(written, method);
        out.push({
          method,
          type: written.type,
          sameBytes: bytes.length === expected.length && bytes.every((b, i) => b === expected[i]),
          card: found && m.stringifyJson(found.card) === m.stringifyJson(m.toLayout(card, 'v3')),
          damaged: (await m.readCardFromPng(new Blob([damaged]), method)) ?? null,
        });
      }
      return out;
    });
    for (const r of results) {
      expect(r, r.method).toEqual({ method: r.method, type: 'image/png', sameBytes: true, card: true, damaged: null });
    }
    await expect
      .poll(() => messages.filter((t) => t.includes('CRC values for tEXt header do not match')).length)
      .toBe(3);
  });

  it.each([undefined, 'stream', 'slices'] as const)(
    'reading pieces (%s) hands over every byte in order, and a read stopped early leaves nothing behind',
    async (method) => {
      const page = await openPage();
      const result = await page.evaluate(async (method) => {
        const m = await loadCardFiles();
        const bytes = new Uint8Array(9_000_000).map((_, i) => (i * 13) >>> 3);
        const blob = new Blob([bytes]);
        const within = (p: Promise<unknown>) =>
          Promise.race([p.then(() => 'done'), new Promise((r) => setTimeout(() => r('stalled'), 5000))]);
        // Stopped at the first piece, again and again: every read ends, and reading still works.
        const stops: unknown[] = [];
        for (let k = 0; k < 40; k++) stops.push(await within(m.readBlobPieces(blob, () => true, method)));
        let at = 0;
        let inOrder = true;
        await m.readBlobPieces(
          blob,
          (piece) => {
            for (let i = 0; i < piece.length; i++) if (piece[i] !== bytes[at + i]) inOrder = false;
            at += piece.length;
          },
          method,
        );
        return { stalled: stops.filter((s) => s !== 'done').length, read: at, inOrder };
      }, method);
      expect(result).toEqual({ stalled: 0, read: 9_000_000, inOrder: true });
    },
  );
});
