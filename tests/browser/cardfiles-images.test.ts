// Image conversion to PNG and the placeholder portrait, in a real Chromium.
import { describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { useBrowser } from './harness';

const fx = useBrowser();

/** Installs helpers in the page: fixture makers, a PNG inspector and a revoke counter. */
async function preparePage(): Promise<Page> {
  const page = await fx.newPage();
  // Vitest rewrites `import()` inside test functions; the page gets an untouched one instead.
  await page.evaluate('window.pageImport = (path) => import(path)');
  await page.evaluate(() => {
    const w = window as unknown as Record<string, unknown>;
    const live = new Set<string>();
    const create = URL.createObjectURL.bind(URL);
    const revoke = URL.revokeObjectURL.bind(URL);
    URL.createObjectURL = (obj: Blob | MediaSource) => {
      const url = create(obj);
      live.add(url);
      return url;
    };
    URL.revokeObjectURL = (url: string) => {
      live.delete(url);
      revoke(url);
    };
    w.liveUrls = () => live.size;
    w.canvasBlob = async (width: number, height: number, type: string): Promise<Blob> => {
      const canvas = document.createElement('canvas');
      canvas.width = width;
      canvas.height = height;
      const ctx = canvas.getContext('2d')!;
      ctx.fillStyle = '#c04020';
      ctx.fillRect(0, 0, width, height);
      ctx.fillStyle = '#2040c0';
      ctx.fillRect(0, 0, width / 2, height / 2);
      const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, type, 0.9));
      if (!blob || blob.type !== type) throw new Error(`canvas cannot make ${type}`);
      return blob;
    };
    w.inspectPng = async (blob: Blob) => {
      const head = Array.from(new Uint8Array(await blob.slice(0, 8).arrayBuffer()));
      const bitmap = await createImageBitmap(blob);
      const canvas = document.createElement('canvas');
      canvas.width = bitmap.width;
      canvas.height = bitmap.height;
      const ctx = canvas.getContext('2d')!;
      ctx.drawImage(bitmap, 0, 0);
      const px = (x: number, y: number) => Array.from(ctx.getImageData(x, y, 1, 1).data);
      return { type: blob.type, head, width: bitmap.width, height: bitmap.height, topLeft: px(0, 0), px };
    };
  });
  return page;
}

// Globals that preparePage installs in the page.
interface PngInfo {
  type: string;
  head: number[];
  width: number;
  height: number;
  topLeft: number[];
  px?: (x: number, y: number) => number[];
}
declare function pageImport<T>(path: string): Promise<T>;
declare function canvasBlob(width: number, height: number, type: string): Promise<Blob>;
declare function inspectPng(blob: Blob): Promise<PngInfo>;
declare function liveUrls(): number;

const PNG_HEAD = [137, 80, 78, 71, 13, 10, 26, 10];

describe('ensurePngBlob', () => {
  it.each([
    ['image/jpeg', 800, 1200],
    ['image/webp', 320, 200],
  ])('turns a %s of %ix%i into a PNG of the same size', async (type, width, height) => {
    const page = await preparePage();
    const result = await page.evaluate(
      async ({ type, width, height }) => {
        const { ensurePngBlob } = await pageImport<typeof import('../../web/cardfiles/images')>('/cardfiles/images.ts');
        const source = await canvasBlob(width, height, type);
        const png = await ensurePngBlob(new File([source], 'picked', { type }));
        return { ...(await inspectPng(png)), px: undefined, live: liveUrls() };
      },
      { type, width, height },
    );
    expect(result.type).toBe('image/png');
    expect(result.head).toEqual(PNG_HEAD);
    expect([result.width, result.height]).toEqual([width, height]);
    // Drawn unscaled at the top left: the blue quarter stays blue (lossy sources: roughly).
    const [r, , b] = result.topLeft as number[];
    expect(b).toBeGreaterThan(150);
    expect(r).toBeLessThan(90);
    expect(result.live).toBe(0);
  });

  it('turns a GIF made byte by byte into a PNG, dropping the source type', async () => {
    const page = await preparePage();
    const result = await page.evaluate(async () => {
      const { ensurePngBlob } = await pageImport<typeof import('../../web/cardfiles/images')>('/cardfiles/images.ts');
      // A 2x1 GIF: palette red, green; pixels 0, 1.
      const gif = new Uint8Array([
        ...[0x47, 0x49, 0x46, 0x38, 0x39, 0x61], // GIF89a
        ...[2, 0, 1, 0, 0x80, 0, 0], // 2x1, global palette of 2 colours
        ...[255, 0, 0, 0, 255, 0],
        ...[0x2c, 0, 0, 0, 0, 2, 0, 1, 0, 0], // image descriptor
        ...[2, 2, 0x44, 0x0a, 0], // LZW min code 2; 3-bit codes clear, 0, 1, end
        0x3b,
      ]);
      const png = await ensurePngBlob(new File([gif], 'tiny.gif', { type: 'image/gif' }));
      const info = await inspectPng(png);
      return { ...info, right: info.px!(1, 0), px: undefined };
    });
    expect(result.type).toBe('image/png');
    expect([result.width, result.height]).toEqual([2, 1]);
    expect(result.topLeft).toEqual([255, 0, 0, 255]);
    expect(result.right).toEqual([0, 255, 0, 255]);
  });

  it('returns a file declared image/png whose chunks read as the very same file', async () => {
    const page = await preparePage();
    const same = await page.evaluate(async () => {
      const { ensurePngBlob } = await pageImport<typeof import('../../web/cardfiles/images')>('/cardfiles/images.ts');
      const { testPng } = await pageImport<typeof import('../../web/cardfiles/testPng')>('/cardfiles/testPng.ts');
      const file = new File([testPng()], 'real.png', { type: 'image/png' });
      return (await ensurePngBlob(file)) === file;
    });
    expect(same).toBe(true);
  });

  it('turns a JPEG named .png and declared image/png into a real PNG of the same size', async () => {
    const page = await preparePage();
    const result = await page.evaluate(async () => {
      const { ensurePngBlob } = await pageImport<typeof import('../../web/cardfiles/images')>('/cardfiles/images.ts');
      const jpeg = await canvasBlob(30, 20, 'image/jpeg');
      const file = new File([jpeg], 'photo.png', { type: 'image/png' });
      const png = await ensurePngBlob(file);
      return { same: png === file, ...(await inspectPng(png)), px: undefined, live: liveUrls() };
    });
    expect(result.same).toBe(false);
    expect(result.type).toBe('image/png');
    expect(result.head).toEqual(PNG_HEAD);
    expect([result.width, result.height]).toEqual([30, 20]);
    expect(result.live).toBe(0);
  });

  it.each([
    ['a damaged header chunk', 'header'],
    ['no image data', 'cut'],
  ])('fails with the user-facing text on a PNG with %s', async (_what, damage) => {
    const page = await preparePage();
    const result = await page.evaluate(async (damage) => {
      const { ensurePngBlob } = await pageImport<typeof import('../../web/cardfiles/images')>('/cardfiles/images.ts');
      const { testPng } = await pageImport<typeof import('../../web/cardfiles/testPng')>('/cardfiles/testPng.ts');
      let bytes = testPng({ width: 2, height: 2 });
      if (damage === 'header') bytes[24] = 0; // IHDR's bit depth: 0 is none, and its CRC breaks
      else bytes = bytes.slice(0, 33); // the signature and IHDR, nothing after
      try {
        await ensurePngBlob(new File([bytes], 'x.png', { type: 'image/png' }));
        return { message: 'no error' };
      } catch (e) {
        return { message: (e as Error).message, live: liveUrls() };
      }
    }, damage);
    expect(result.message).toBe('Failed to load image. The file may be corrupted or not a valid image.');
    expect(result.live).toBe(0);
  });

  it.each([
    ['text/plain', 'this is not an image'],
    ['image/jpeg', 'damaged jpeg bytes'],
    ['', '\u0000\u0001\u0002'],
  ])('fails on a non-image declared %j with the user-facing text', async (type, content) => {
    const page = await preparePage();
    const result = await page.evaluate(
      async ({ type, content }) => {
        const { ensurePngBlob } = await pageImport<typeof import('../../web/cardfiles/images')>('/cardfiles/images.ts');
        try {
          await ensurePngBlob(new File([content], 'x', { type }));
          return { message: 'no error' };
        } catch (e) {
          return { message: (e as Error).message, live: liveUrls() };
        }
      },
      { type, content },
    );
    expect(result.message).toBe('Failed to load image. The file may be corrupted or not a valid image.');
    expect(result.live).toBe(0);
  });

  it('fails with "Failed to convert image to PNG" for an image of zero size', async () => {
    const page = await preparePage();
    const message = await page.evaluate(async () => {
      const { ensurePngBlob } = await pageImport<typeof import('../../web/cardfiles/images')>('/cardfiles/images.ts');
      const svg = '<svg xmlns="http://www.w3.org/2000/svg" width="0" height="0"></svg>';
      try {
        await ensurePngBlob(new File([svg], 'empty.svg', { type: 'image/svg+xml' }));
        return 'no error';
      } catch (e) {
        return (e as Error).message;
      }
    });
    expect(message).toBe('Failed to convert image to PNG');
  });
});

describe('createPlaceholderImage', () => {
  it('draws a 400x600 PNG with the checkerboard starting at the top left', async () => {
    const page = await preparePage();
    const result = await page.evaluate(async () => {
      const { createPlaceholderImage } = await pageImport<typeof import('../../web/cardfiles/images')>('/cardfiles/images.ts');
      const blob = await createPlaceholderImage();
      const info = await inspectPng(blob);
      const px = info.px!;
      return {
        ...info,
        px: undefined,
        light: px(10, 10),
        dark: px(30, 10),
        nextRowLight: px(30, 30),
        headPx: px(200, 230),
        ring: px(200, 175),
        shoulders: px(200, 300),
        belowShoulders: px(200, 325),
      };
    });
    expect(result.type).toBe('image/png');
    expect(result.head).toEqual(PNG_HEAD);
    expect([result.width, result.height]).toEqual([400, 600]);
    // Lighter checker square at (10, 10), none at (30, 10), and again at (30, 30).
    expect(result.light[0]).toBeGreaterThan(result.dark[0]);
    expect(result.nextRowLight[0]).toBeGreaterThan(result.dark[0]);
    expect(result.light[3]).toBe(255);
    expect(result.headPx.slice(0, 3)).toEqual([0x6b, 0x72, 0x80]);
    expect(result.ring.slice(0, 3)).toEqual([0x37, 0x41, 0x51]);
    expect(result.shoulders.slice(0, 3)).toEqual([0x6b, 0x72, 0x80]);
    // Below the horizontal diameter of the shoulder ellipse lies the disc colour again.
    expect(result.belowShoulders.slice(0, 3)).toEqual([0x37, 0x41, 0x51]);
  });
});
