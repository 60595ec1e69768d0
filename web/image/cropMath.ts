// The arithmetic of the crop dialog: output sizes, the zoom that covers the output, the user's
// zoom steps, the easing towards a target zoom, and where the picture is drawn.

import type { Size } from './previewFit';

export type CropPresetKey = 'square' | 'portrait';

export interface CropPreset {
  readonly key: CropPresetKey;
  readonly label: string;
  readonly width: number;
  readonly height: number;
}

/** The output sizes, in the order of their buttons. */
export const CROP_PRESETS: readonly CropPreset[] = [
  { key: 'square', label: 'Square', width: 600, height: 600 },
  { key: 'portrait', label: 'Portrait', width: 400, height: 600 },
];

export const DEFAULT_CROP_PRESET: CropPresetKey = 'portrait';

/** Lowest zoom a user step can reach. */
export const MIN_ZOOM = 0.1;
/** Highest zoom a user step can reach. */
export const MAX_ZOOM = 5;
/** Zoom change of one button press; a wheel step changes it by half as much. */
export const ZOOM_STEP = 0.2;
/** Share of the remaining distance to the target zoom covered per display frame. */
export const ZOOM_EASING = 0.15;
/** Height of the on-screen crop view in CSS pixels. */
export const CROP_VIEW_HEIGHT = 300;
/** Below this distance the easing snaps to the target. */
export const ZOOM_SNAP_DISTANCE = 0.001;
/** Colour of the output wherever the picture does not reach. */
export const CROP_FILL = '#1f2937';

export interface Point {
  readonly x: number;
  readonly y: number;
}

export interface Rect {
  readonly x: number;
  readonly y: number;
  readonly width: number;
  readonly height: number;
}

export function cropPreset(key: CropPresetKey): CropPreset {
  return CROP_PRESETS.find((p) => p.key === key) ?? CROP_PRESETS[1];
}

/** Width of the on-screen view for an output size; its height is `CROP_VIEW_HEIGHT`. */
export function cropViewWidth(output: Size): number {
  return (output.width * CROP_VIEW_HEIGHT) / output.height;
}

export function clampZoom(zoom: number): number {
  return Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, zoom));
}

/** The smallest zoom at which the image covers the whole output. Not clamped to the user limits. */
export function coverZoom(image: Size, output: Size): number {
  return Math.max(output.width / image.width, output.height / image.height);
}

/**
 * One press of "+" (direction 1) or "−" (direction −1). A step never leaves the limits, so from a
 * fitted zoom outside them either button lands inside (from 12, both give 5).
 */
export function stepZoom(target: number, direction: 1 | -1): number {
  return clampZoom(target + direction * ZOOM_STEP);
}

/** One wheel step: scrolling down (a positive vertical delta) zooms out, anything else zooms in. */
export function wheelZoom(target: number, deltaY: number): number {
  return clampZoom(target + (deltaY > 0 ? -ZOOM_STEP / 2 : ZOOM_STEP / 2));
}

/** A pinch step: the zoom scales with the fingers' distance. */
export function pinchZoom(shown: number, lastDistance: number, distance: number): number {
  return clampZoom((shown * distance) / lastDistance);
}

/** The shown zoom one display frame later. */
export function easeZoom(shown: number, target: number): number {
  const d = target - shown;
  return Math.abs(d) < ZOOM_SNAP_DISTANCE ? target : shown + d * ZOOM_EASING;
}

/** The zoom as the dialog shows it: a whole percentage. */
export function zoomPercent(zoom: number): string {
  return `${Math.round(zoom * 100)}%`;
}

/** Where the whole image is drawn: scaled by the zoom, centred on the output, moved by the pan. */
export function drawRect(image: Size, output: Size, zoom: number, pan: Point): Rect {
  const width = image.width * zoom;
  const height = image.height * zoom;
  return {
    x: (output.width - width) / 2 + pan.x,
    y: (output.height - height) / 2 + pan.y,
    width,
    height,
  };
}

/** How far an edge may miss a whole pixel and still count as on it (drawing arithmetic leaves crumbs). */
const PIXEL_SLACK = 1e-6;

/**
 * The parts of the output that the picture at `rect` does not fully cover, as at most four bands
 * of whole pixels: the full-width bands above and below it, then the bands left and right of it
 * between those. A pixel the picture's edge only partly covers belongs to the band, so the fill
 * lies under the edge and an opaque picture gives an opaque output; the pixels the picture fully
 * covers are left alone, so a transparent picture stays transparent there. Empty bands are left
 * out; a picture that fully covers no pixel leaves the whole output.
 */
export function uncoveredBands(output: Size, rect: Rect): Rect[] {
  const within = (v: number, max: number): number => Math.min(Math.max(v, 0), max);
  const left = within(Math.ceil(rect.x - PIXEL_SLACK), output.width);
  const right = within(Math.floor(rect.x + rect.width + PIXEL_SLACK), output.width);
  const top = within(Math.ceil(rect.y - PIXEL_SLACK), output.height);
  const bottom = within(Math.floor(rect.y + rect.height + PIXEL_SLACK), output.height);
  if (right <= left || bottom <= top) return [{ x: 0, y: 0, width: output.width, height: output.height }];
  const bands: Rect[] = [
    { x: 0, y: 0, width: output.width, height: top },
    { x: 0, y: bottom, width: output.width, height: output.height - bottom },
    { x: 0, y: top, width: left, height: bottom - top },
    { x: right, y: top, width: output.width - right, height: bottom - top },
  ];
  return bands.filter((b) => b.width > 0 && b.height > 0);
}

/** Distance between two touch points. */
export function touchDistance(a: Point, b: Point): number {
  return Math.hypot(a.x - b.x, a.y - b.y);
}
