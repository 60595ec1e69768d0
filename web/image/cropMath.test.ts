import { describe, expect, it } from 'vitest';
import {
  CROP_PRESETS,
  CROP_VIEW_HEIGHT,
  MAX_ZOOM,
  MIN_ZOOM,
  ZOOM_EASING,
  ZOOM_STEP,
  coverZoom,
  cropViewWidth,
  drawRect,
  easeZoom,
  pinchZoom,
  stepZoom,
  uncoveredBands,
  wheelZoom,
  zoomPercent,
} from './cropMath';

describe('crop constants', () => {
  it('offers square 600 x 600 and then portrait 400 x 600, viewed 300 px high', () => {
    expect(CROP_PRESETS.map((p) => [p.key, p.label, p.width, p.height])).toEqual([
      ['square', 'Square', 600, 600],
      ['portrait', 'Portrait', 400, 600],
    ]);
    expect([MIN_ZOOM, MAX_ZOOM, ZOOM_STEP, ZOOM_EASING, CROP_VIEW_HEIGHT]).toEqual([0.1, 5, 0.2, 0.15, 300]);
    expect(CROP_PRESETS.map(cropViewWidth)).toEqual([300, 200]);
  });
});

describe('coverZoom', () => {
  it.each([
    // image, output, cover
    [1000, 1500, 'portrait', 0.4],
    [1000, 1500, 'square', 0.6],
    [800, 600, 'portrait', 1],
    [800, 600, 'square', 1],
    [50, 50, 'portrait', 12], // beyond MAX_ZOOM: not clamped
    [10000, 10000, 'square', 0.06], // below MIN_ZOOM: not clamped
  ])('%i x %i in %s covers at %f', (width, height, key, cover) => {
    const output = CROP_PRESETS.find((p) => p.key === key)!;
    expect(coverZoom({ width, height }, output)).toBeCloseTo(cover, 12);
  });
});

describe('user zoom steps', () => {
  it.each([
    // from, "+", "−"
    [1, 1.2, 0.8],
    [0.1, 0.3, 0.1],
    [5, 5, 4.8],
    [12, 5, 5], // a step never leaves the limits
    [0.06, 0.26, 0.1],
    [4.9, 5, 4.7],
    [0.2, 0.4, 0.1],
  ])('from %f "+" gives %f and "−" gives %f', (from, plus, minus) => {
    expect(stepZoom(from, 1)).toBeCloseTo(plus, 12);
    expect(stepZoom(from, -1)).toBeCloseTo(minus, 12);
  });

  it('three presses of "+" from 100% read 160%', () => {
    expect(zoomPercent(stepZoom(stepZoom(stepZoom(1, 1), 1), 1))).toBe('160%');
  });

  it.each([
    // target, deltaY, result
    [1, 100, 0.9],
    [1, -100, 1.1],
    [1, 0, 1.1], // a sideways or empty step zooms in
    [0.15, 3, 0.1],
    [4.95, -3, 5],
    [12, -1, 5], // clamped either way
    [12, 1, 5],
    [0.06, -1, 0.16],
  ])('a wheel step from %f with delta %f gives %f', (target, deltaY, result) => {
    expect(wheelZoom(target, deltaY)).toBeCloseTo(result, 12);
  });

  it.each([
    // shown, last distance, distance, zoom
    [1, 100, 150, 1.5],
    [2, 100, 50, 1],
    [4, 100, 200, 5],
    [0.2, 100, 10, 0.1],
  ])('a pinch from %f with fingers %f -> %f apart gives %f', (shown, last, distance, zoom) => {
    expect(pinchZoom(shown, last, distance)).toBeCloseTo(zoom, 12);
  });
});

describe('easeZoom', () => {
  it.each([
    [1, 1.2, 1.03],
    [1.2, 1, 1.17],
    [1, 1.0009, 1.0009], // within 0.001: snaps
    [0.4, 0.6, 0.43],
  ])('from %f towards %f the next frame shows %f', (shown, target, next) => {
    expect(easeZoom(shown, target)).toBeCloseTo(next, 12);
  });

  it('settles a 0.2 step in 34 frames, the last one snapping to the target', () => {
    let shown = 1;
    const frames: number[] = [];
    while (shown !== 1.2) {
      shown = easeZoom(shown, 1.2);
      frames.push(shown);
    }
    expect(frames).toHaveLength(34);
    expect(1.2 - frames[32]).toBeLessThan(0.001);
  });

  it.each([
    [0.5, '50%'],
    [0.06, '6%'],
    [0.4000000001, '40%'],
    [1.006, '101%'],
    [12, '1200%'],
  ])('shows zoom %f as %s', (zoom, text) => {
    expect(zoomPercent(zoom)).toBe(text);
  });
});

describe('drawRect', () => {
  it.each([
    // image, output, zoom, pan, rect
    [[1000, 1500], [400, 600], 0.4, [0, 0], [0, 0, 400, 600]],
    [[800, 600], [400, 600], 1, [0, 0], [-200, 0, 800, 600]],
    [[800, 600], [400, 600], 1, [100, -20], [-100, -20, 800, 600]],
    [[100, 100], [600, 600], 2, [0, 0], [200, 200, 200, 200]],
  ])('%j into %j at zoom %f, pan %j, lies at %j', (image, output, zoom, pan, rect) => {
    const r = drawRect({ width: image[0], height: image[1] }, { width: output[0], height: output[1] }, zoom, {
      x: pan[0],
      y: pan[1],
    });
    expect([r.x, r.y, r.width, r.height]).toEqual(rect);
  });
});

describe('uncoveredBands', () => {
  const out = { width: 400, height: 600 };
  const band = (x: number, y: number, width: number, height: number) => ({ x, y, width, height });
  it.each([
    ['covering everything', band(-10, -10, 500, 700), []],
    ['exactly covering', band(0, 0, 400, 600), []],
    ['in the middle', band(100, 200, 200, 100), [band(0, 0, 400, 200), band(0, 300, 400, 300), band(0, 200, 100, 100), band(300, 200, 100, 100)]],
    ['full width, short', band(-50, 100, 500, 400), [band(0, 0, 400, 100), band(0, 500, 400, 100)]],
    ['full height, narrow', band(50, -1, 300, 602), [band(0, 0, 50, 600), band(350, 0, 50, 600)]],
    ['moved past the right edge', band(250, 0, 400, 600), [band(0, 0, 250, 600)]],
    ['entirely outside', band(400, 0, 100, 600), [band(0, 0, 400, 600)]],
    // Pixels the edge only partly covers are filled too, so the fill lies under the edge.
    ['at a fractional offset', band(99.9, 144.6, 200.2, 310.8), [band(0, 0, 400, 145), band(0, 455, 400, 145), band(0, 145, 100, 310), band(300, 145, 100, 310)]],
    ['a crumb away from whole pixels', band(50 - 1e-9, 100 + 1e-9, 300, 400 - 2e-9), [band(0, 0, 400, 100), band(0, 500, 400, 100), band(0, 100, 50, 400), band(350, 100, 50, 400)]],
    ['covering no whole pixel', band(10.2, 10.2, 0.7, 500), [band(0, 0, 400, 600)]],
  ])('an image %s leaves %j', (_name, rect, bands) => {
    expect(uncoveredBands(out, rect)).toEqual(bands);
  });
});
