// The control flow of ensurePngBlob with a stand-in image decoder and canvas; real decoding and
// drawing are covered in Chromium (tests/browser/cardfiles-images.test.ts).
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPlaceholderImage, drawPlaceholder, ensurePngBlob } from './images';
import { testPng } from './testPng';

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
  it('returns a PNG file whose chunks read unchanged, without decoding it', async () => {
    const file = new File([testPng()], 'a.png', { type: 'image/png' });
    expect(await ensurePngBlob(file)).toBe(file);
    expect(created).toEqual([]);
  });

  const damaged = testPng();
  damaged[40] ^= 1; // inside IHDR's data: its CRC no longer matches
  it.each([
    ['a JPEG', new Uint8Array([0xff, 0xd8, 0xff, 0xe0, 0, 16, 74, 70, 73, 70])],
    ['a PNG with a damaged CRC', damaged],
    ['a PNG cut short', testPng().subarray(0, 60)],
    ['a single byte', new Uint8Array([1])],
  ])('converts %s declared "image/png" like any other image', async (_what, bytes) => {
    outcome = { load: true, width: 3, height: 4 };
    const png = new Blob(['png'], { type: 'image/png' });
    const canvas = fakeCanvas({}, png);
    expect(await ensurePngBlob(new File([bytes as BlobPart], 'a.png', { type: 'image/png' }))).toBe(png);
    expect(canvas.sizes).toEqual([[3, 4]]);
    expect(revoked).toEqual(created);
    // One that the browser cannot decode fails with the usual text.
    outcome = { load: false };
    await expect(ensurePngBlob(new File([bytes as BlobPart], 'a.png', { type: 'image/png' }))).rejects.toThrow(
      new Error('Failed to load image. The file may be corrupted or not a valid image.'),
    );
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
  it('draws background, checkerboard, disc, head, shoulders and caption in that order', () => {
    const ops: unknown[][] = [];
    const stops: unknown[][] = [];
    const ctx = {
      fillStyle: '' as unknown,
      font: '10px sans-serif',
      textAlign: 'start',
      textBaseline: 'alphabetic',
      createLinearGradient: (...a: number[]) => {
        ops.push(['gradient', ...a]);
        return { addColorStop: (...s: unknown[]) => void stops.push(s) };
      },
      fillRect: (...a: number[]) => void ops.push(['rect', ctx.fillStyle, ...a]),
      beginPath: () => void ops.push(['begin']),
      arc: (x: number, y: number, r: number) => void ops.push(['arc', x, y, r]),
      ellipse: (x: number, y: number, rx: number, ry: number, rotation: number, from: number, to: number) =>
        void ops.push(['ellipse', x, y, rx, ry, rotation, from, to]),
      closePath: () => void ops.push(['close']),
      fill: () => void ops.push(['fill', ctx.fillStyle]),
      fillText: (text: string, x: number, y: number) =>
        void ops.push(['text', ctx.fillStyle, ctx.font, ctx.textAlign, ctx.textBaseline, text, x, y]),
    };
    drawPlaceholder(ctx as unknown as CanvasRenderingContext2D);

    expect(ops[0]).toEqual(['gradient', 0, 0, 0, 600]);
    expect(stops).toEqual([
      [0, '#262626'],
      [1, '#171717'],
    ]);
    expect(ops[1]).toEqual(['rect', expect.objectContaining({}), 0, 0, 400, 600]);
    const squares = ops.slice(2, 302);
    const expected: unknown[][] = [];
    for (let c = 0; c < 20; c++) {
      for (let r = 0; r < 30; r++) {
        if ((c + r) % 2 === 0) expected.push(['rect', 'rgba(255, 255, 255, 0.02)', 20 * c, 20 * r, 20, 20]);
      }
    }
    expect(squares).toHaveLength(300);
    expect(new Set(squares.map((s) => JSON.stringify(s)))).toEqual(new Set(expected.map((s) => JSON.stringify(s))));
    expect(ops.slice(302)).toEqual([
      ['begin'],
      ['arc', 200, 250, 80],
      ['fill', '#374151'],
      ['begin'],
      ['arc', 200, 230, 35],
      ['fill', '#6b7280'],
      ['begin'],
      ['ellipse', 200, 320, 55, 35, 0, Math.PI, 0], // clockwise from the left end over the top: the upper half
      ['close'],
      ['fill', '#6b7280'],
      ['text', '#9ca3af', '16px system-ui, sans-serif', 'center', 'alphabetic', 'Character Card', 200, 420],
    ]);
  });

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
