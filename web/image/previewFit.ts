// Fitting the portrait preview box to the portrait's proportions.

/** A size in pixels. */
export interface Size {
  readonly width: number;
  readonly height: number;
}

/** The box the portrait is fitted into below 768 px of viewport width. */
export const NARROW_PREVIEW_BOX: Size = { width: 160, height: 240 };
/** The box the portrait is fitted into from 768 px of viewport width. */
export const WIDE_PREVIEW_BOX: Size = { width: 192, height: 288 };

const PNG_DATA_URL_PREFIX = 'data:image/png;base64,';

/** Whether the portrait is a PNG data URL: only such a portrait is shown, measured or cropped. */
export function isValidPortrait(imageData: unknown): imageData is string {
  return typeof imageData === 'string' && imageData.startsWith(PNG_DATA_URL_PREFIX);
}

/**
 * The preview box for a portrait of the measured size inside `box`: a portrait wider than the box
 * keeps the box's width, any other its height; the other side follows the portrait's proportions,
 * rounded to the nearest pixel. Without a usable measurement the box itself.
 */
export function fitPreviewBox(measured: Size | null, box: Size): Size {
  if (!measured || !(measured.width > 0) || !(measured.height > 0)) return box;
  const portrait = measured.width / measured.height;
  if (portrait > box.width / box.height) return { width: box.width, height: Math.round(box.width / portrait) };
  return { width: Math.round(box.height * portrait), height: box.height };
}
