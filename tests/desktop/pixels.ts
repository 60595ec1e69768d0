// Reading screenshots: a PNG decoder for the 8-bit RGB and RGBA pictures WebDriver hands out, and
// the contrast between the text of a control and its background, measured from the pixels.
import { inflateSync } from 'node:zlib';

import { readPngChunks } from '../../web/cardfiles/pngChunks';

export interface Picture {
  readonly width: number;
  readonly height: number;
  /** Red, green, blue per pixel, row by row. */
  readonly rgb: Uint8Array;
}

function paeth(a: number, b: number, c: number): number {
  const p = a + b - c;
  const pa = Math.abs(p - a);
  const pb = Math.abs(p - b);
  const pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

/** Decodes a non-interlaced 8-bit RGB or RGBA PNG; alpha is dropped (screenshots are opaque). */
export function decodePng(bytes: Uint8Array): Picture {
  const chunks = readPngChunks(bytes);
  const header = chunks.find((c) => c.name === 'IHDR');
  if (!header) throw new Error('no IHDR chunk');
  const view = new DataView(header.data.buffer, header.data.byteOffset, header.data.byteLength);
  const width = view.getUint32(0);
  const height = view.getUint32(4);
  const [depth, colourType, , , interlace] = header.data.subarray(8, 13);
  if (depth !== 8 || (colourType !== 2 && colourType !== 6) || interlace !== 0) {
    throw new Error(`unsupported PNG: depth ${depth}, colour type ${colourType}, interlace ${interlace}`);
  }
  const channels = colourType === 6 ? 4 : 3;
  const data = inflateSync(Buffer.concat(chunks.filter((c) => c.name === 'IDAT').map((c) => c.data)));
  const stride = width * channels;
  const raw = new Uint8Array(stride * height);
  for (let y = 0; y < height; y += 1) {
    const filter = data[y * (stride + 1)];
    const row = data.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x += 1) {
      const a = x >= channels ? raw[y * stride + x - channels] : 0;
      const b = y > 0 ? raw[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? raw[(y - 1) * stride + x - channels] : 0;
      const predictor = [0, a, b, (a + b) >> 1, paeth(a, b, c)][filter];
      if (predictor === undefined) throw new Error(`unknown PNG filter ${filter}`);
      raw[y * stride + x] = (row[x] + predictor) & 0xff;
    }
  }
  const rgb = new Uint8Array(width * height * 3);
  for (let i = 0; i < width * height; i += 1) rgb.set(raw.subarray(i * channels, i * channels + 3), i * 3);
  return { width, height, rgb };
}

/** The part of the picture inside the given margins. */
export function inset(picture: Picture, margins: { top: number; right: number; bottom: number; left: number }): Picture {
  const width = Math.max(0, picture.width - margins.left - margins.right);
  const height = Math.max(0, picture.height - margins.top - margins.bottom);
  const rgb = new Uint8Array(width * height * 3);
  for (let y = 0; y < height; y += 1) {
    const from = ((y + margins.top) * picture.width + margins.left) * 3;
    rgb.set(picture.rgb.subarray(from, from + width * 3), y * width * 3);
  }
  return { width, height, rgb };
}

type Colour = readonly [number, number, number];

/** WCAG relative luminance of an sRGB colour. */
export function luminance([r, g, b]: Colour): number {
  const linear = (v: number): number => {
    const s = v / 255;
    return s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

/** WCAG contrast ratio of two colours, 1 to 21. */
export function contrast(a: Colour, b: Colour): number {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

export interface TextContrast {
  readonly background: string;
  readonly text: string;
  readonly ratio: number;
}

const BLACK: Colour = [0, 0, 0];

/** The picture's colours with their pixel counts, most common first. */
function colourCounts(picture: Picture): [Colour, number][] {
  const counts = new Map<number, number>();
  for (let i = 0; i < picture.rgb.length; i += 3) {
    const key = (picture.rgb[i] << 16) | (picture.rgb[i + 1] << 8) | picture.rgb[i + 2];
    counts.set(key, (counts.get(key) ?? 0) + 1);
  }
  return [...counts.entries()]
    .sort((x, y) => y[1] - x[1])
    .map(([key, count]) => [[key >> 16, (key >> 8) & 0xff, key & 0xff], count]);
}

const hex = ([r, g, b]: Colour): string => `#${[r, g, b].map((v) => v.toString(16).padStart(2, '0')).join('')}`;

/**
 * The background is the picture's most common colour. The text is the colour of the glyphs' solid
 * cores: of the pixels ranked by their contrast with the background, the one at rank `core` (so
 * that a few stray pixels do not count, while the smoothed edges of small glyphs do not hide the
 * cores either).
 */
export function textContrast(picture: Picture, core = 12): TextContrast {
  const background = colourCounts(picture)[0]?.[0] ?? BLACK;
  const ranked: [number, Colour][] = [];
  for (let i = 0; i < picture.rgb.length; i += 3) {
    const colour: Colour = [picture.rgb[i], picture.rgb[i + 1], picture.rgb[i + 2]];
    ranked.push([contrast(background, colour), colour]);
  }
  ranked.sort((x, y) => y[0] - x[0]);
  const [ratio, text] = ranked[Math.min(core, ranked.length) - 1] ?? [1, background];
  return { background: hex(background), text: hex(text), ratio };
}

/** How many pixels differ clearly from the picture's most common colour (drawn marks: text, lines). */
export function inkPixels(picture: Picture, minRatio = 1.5): number {
  const bg = colourCounts(picture)[0]?.[0] ?? BLACK;
  let ink = 0;
  for (let i = 0; i < picture.rgb.length; i += 3) {
    if (contrast(bg, [picture.rgb[i], picture.rgb[i + 1], picture.rgb[i + 2]]) >= minRatio) ink += 1;
  }
  return ink;
}

/** The colour of an unticked check box as Chromium draws its dark box: the fill the page's own box copies. */
export const CHROMIUM_UNTICKED_FILL = '#3b3b3b';

export interface CheckboxLook {
  /** The box's most common colour: its fill. */
  readonly fill: string;
  /** How many pixels stand out from the fill by at least 3 : 1 (the tick mark, when ticked). */
  readonly markPixels: number;
}

/** A check box cut out of a screenshot, without its edge: its fill and how much mark it holds. */
export function checkboxLook(box: Picture): CheckboxLook {
  const inner = inset(box, { top: 2, right: 2, bottom: 2, left: 2 });
  return { fill: hex(colourCounts(inner)[0]?.[0] ?? BLACK), markPixels: inkPixels(inner, 3) };
}

/** The largest difference of one channel between two colours written as #rrggbb. */
export function channelDistance(a: string, b: string): number {
  const parse = (c: string): number[] => [1, 3, 5].map((i) => parseInt(c.slice(i, i + 2), 16));
  const [x, y] = [parse(a), parse(b)];
  return Math.max(...x.map((v, i) => Math.abs(v - y[i])));
}

/**
 * How thick the focus ring around a check box is: the picture holds the box with `margin` pixels
 * of its panel on every side, and on each side, through the middle of the box's edge, the pixels
 * of the margin that stand out from the panel by at least 3 : 1 are counted (the one next to the
 * box is left out, as a box at a fractional place spills into it). The panel is the most common
 * colour of the picture's outer frame. The least count of the four sides is the answer: 0 without
 * a ring.
 */
export function ringThickness(around: Picture, margin: number): number {
  const at = (x: number, y: number): Colour => {
    const i = (y * around.width + x) * 3;
    return [around.rgb[i], around.rgb[i + 1], around.rgb[i + 2]];
  };
  const frame: Colour[] = [];
  for (let x = 0; x < around.width; x += 1) frame.push(at(x, 0), at(x, around.height - 1));
  for (let y = 1; y < around.height - 1; y += 1) frame.push(at(0, y), at(around.width - 1, y));
  const panel = colourCounts({ width: frame.length, height: 1, rgb: Uint8Array.from(frame.flat()) })[0]?.[0] ?? BLACK;
  const [midX, midY] = [Math.floor(around.width / 2), Math.floor(around.height / 2)];
  const band = Array.from({ length: margin - 1 }, (_, i) => i);
  const sides = [
    band.map((i) => at(i, midY)),
    band.map((i) => at(around.width - 1 - i, midY)),
    band.map((i) => at(midX, i)),
    band.map((i) => at(midX, around.height - 1 - i)),
  ];
  return Math.min(...sides.map((side) => side.filter((colour) => contrast(colour, panel) >= 3).length));
}

/** How many pixels of two pictures of one size differ by more than `by` in some channel. */
export function changedPixels(a: Picture, b: Picture, by = 24): number {
  let changed = 0;
  for (let i = 0; i < a.rgb.length; i += 3) {
    if (Math.max(...[0, 1, 2].map((c) => Math.abs(a.rgb[i + c] - b.rgb[i + c]))) > by) changed += 1;
  }
  return changed;
}
