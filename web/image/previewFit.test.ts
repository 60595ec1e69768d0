import { describe, expect, it } from 'vitest';
import { fitPreviewBox, isValidPortrait, NARROW_PREVIEW_BOX, WIDE_PREVIEW_BOX } from './previewFit';

describe('fitPreviewBox', () => {
  it.each([
    // portrait, narrow box, wide box
    [1000, 1000, [160, 160], [192, 192]],
    [2000, 1000, [160, 80], [192, 96]],
    [400, 600, [160, 240], [192, 288]],
    [300, 900, [80, 240], [96, 288]],
    [401, 600, [160, 239], [192, 287]], // a hair wider than 2 : 3 keeps the width
    [399, 600, [160, 240], [192, 288]], // a hair narrower keeps the height; the width rounds back
    [390, 600, [156, 240], [187, 288]],
  ])('fits %i x %i into %j below 768 px and %j from 768 px', (w, h, narrow, wide) => {
    const measured = { width: w, height: h };
    expect(fitPreviewBox(measured, NARROW_PREVIEW_BOX)).toEqual({ width: narrow[0], height: narrow[1] });
    expect(fitPreviewBox(measured, WIDE_PREVIEW_BOX)).toEqual({ width: wide[0], height: wide[1] });
  });

  it.each([null, { width: 0, height: 10 }, { width: 10, height: 0 }, { width: Number.NaN, height: 5 }])(
    'keeps the whole box without a usable measurement (%j)',
    (measured) => {
      expect(fitPreviewBox(measured, NARROW_PREVIEW_BOX)).toEqual({ width: 160, height: 240 });
      expect(fitPreviewBox(measured, WIDE_PREVIEW_BOX)).toEqual({ width: 192, height: 288 });
    },
  );
});

describe('isValidPortrait', () => {
  it.each<[string | null | undefined, boolean]>([
    ['data:image/png;base64,iVBORw0KGgo=', true],
    ['data:image/png;base64,', true],
    ['data:image/jpeg;base64,/9j/4AAQ', false],
    ['data:image/PNG;base64,iVBORw0KGgo=', false],
    ['data:image/png,raw', false],
    ['', false],
    [null, false],
    [undefined, false],
  ])('%j is valid: %s', (imageData, valid) => {
    expect(isValidPortrait(imageData)).toBe(valid);
  });
});
