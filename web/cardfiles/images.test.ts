// The control flow of ensurePngBlob with a stand-in image decoder and canvas; real decoding and
// drawing are covered in Chromium (tests/browser/cardfiles-images.test.ts).
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPlaceholderImage, ensurePngBlob } from './images';

type Outcome = { load: true; width: number; height: number } | { load: false };

let outcome: Outcome;
let created: string[];
let revoked: string[];

class FakeImage {
  onload: (() => void) | null = null;
  onerror: (() => void) | null = null;
  naturalWidth = 0;
  naturalHeight = 0;
  set src(_url: string) {
    queueMicrotask(() => {
      if (outcome.load) {
        this.naturalWidth = outcome.width;
        this.naturalHeight = outcome.height;
        this.onload?.();
      } else this.onerror?.();
    });
  }
}

beforeEach(() => {
  created = [];
  revoked = [];
  vi.stubGlobal('Image', FakeImage);
  vi.spyOn(URL, 'createObjectURL').mockImplementation(() => {
    created.push(`blob:test/${created.length + 1}`);
    return created[created.length - 1];
  });
  vi.spyOn(URL, 'revokeObjectURL').mockImplementation((url: string) => void revoked.push(url));
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

/** Makes canvases give `context` and make `png` (null: the encoder gives nothing). */
function fakeCanvas(context: object | null, png: Blob | null) {
  const sizes: [number, number][] = [];
  const drawn: unknown[][] = [];
  const ctx = context && { ...context, drawImage: (...args: unknown[]) => drawn.push(args) };
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockImplementation(function (this: HTMLCanvasElement) {
    sizes.push([this.width, this.height]);
    return ctx as unknown as CanvasRenderingContext2D;
  } as unknown as typeof HTMLCanvasElement.prototype.getContext);
  vi.spyOn(HTMLCanvasElement.prototype, 'toBlob').mockImplementation((cb: BlobCallback, type?: string) => {
    expect(type).toBe('image/png');
    queueMicrotask(() => cb(png));
  });
  return { sizes, drawn };
}

describe('ensurePngBlob', () => {
  it('returns a PNG file unchanged without reading or decoding it', async () => {
    const file = new File([new Uint8Array([1])], 'a.png', { type: 'image/png' });
    expect(await ensurePngBlob(file)).toBe(file);
    expect(created).toEqual([]);
  });

  it('draws the image unscaled on a surface of its natural size and returns the PNG', async () => {
    outcome = { load: true, width: 800, height: 1200 };
    const png = new Blob(['png'], { type: 'image/png' });
    const canvas = fakeCanvas({}, png);
    expect(await ensurePngBlob(new File(['x'], 'a.jpg', { type: 'image/jpeg' }))).toBe(png);
    expect(canvas.sizes).toEqual([[800, 1200]]);
    expect(canvas.drawn).toHaveLength(1);
    expect(canvas.drawn[0].slice(1)).toEqual([0, 0]);
    expect(revoked).toEqual(created);
  });

  it.each<[string, Outcome, object | null, Blob | null, string]>([
    ['the image does not decode', { load: false }, {}, null, 'Failed to load image. The file may be corrupted or not a valid image.'],
    ['there is no drawing surface', { load: true, width: 2, height: 2 }, null, null, 'Failed to get canvas context'],
    ['the encoder gives nothing', { load: true, width: 0, height: 0 }, {}, null, 'Failed to convert image to PNG'],
  ])('fails when %s, and revokes the URL', async (_what, result, context, png, message) => {
    outcome = result;
    fakeCanvas(context, png);
    await expect(ensurePngBlob(new File(['x'], 'a.webp', { type: 'image/webp' }))).rejects.toThrow(new Error(message));
    expect(created).toHaveLength(1);
    expect(revoked).toEqual(created);
  });
});

describe('createPlaceholderImage', () => {
  it('stays pending, without an error, when the encoder gives nothing', async () => {
    const calls: string[] = [];
    const record = (name: string) => () => void calls.push(name);
    const ctx = {
      createLinearGradient: () => ({ addColorStop: record('addColorStop') }),
      ...Object.fromEntries(['fillRect', 'beginPath', 'arc', 'ellipse', 'closePath', 'fill', 'fillText'].map((n) => [n, record(n)])),
    };
    fakeCanvas(ctx, null);
    let settled = false;
    void createPlaceholderImage().finally(() => (settled = true));
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(settled).toBe(false);
    expect(calls).toContain('fillText');
    // The background, then 300 checker squares.
    expect(calls.filter((c) => c === 'fillRect')).toHaveLength(301);
  });
});
