// Decoding portraits, drawing the crop onto its output canvas, and reading blobs back as data URLs.

import { useEffect, useState } from 'react';
import { CROP_FILL, drawRect, uncoveredBands, type Point } from './cropMath';
import type { Size } from './previewFit';

/** An image ready to draw, with its natural size. */
export interface DecodedImage {
  readonly source: CanvasImageSource;
  readonly size: Size;
}

/**
 * Draws the image on the output canvas at the zoom and pan. Only what the picture does not fully
 * cover is filled with the dark fill, in whole pixels and before the picture: a transparent
 * portrait stays transparent, and the picture's edge, which may fall between pixels, is laid over
 * the fill instead of over nothing.
 */
export function drawCrop(ctx: CanvasRenderingContext2D, image: DecodedImage, output: Size, zoom: number, pan: Point): void {
  const rect = drawRect(image.size, output, zoom, pan);
  ctx.clearRect(0, 0, output.width, output.height);
  ctx.fillStyle = CROP_FILL;
  for (const band of uncoveredBands(output, rect)) ctx.fillRect(band.x, band.y, band.width, band.height);
  ctx.imageSmoothingEnabled = true;
  ctx.imageSmoothingQuality = 'high';
  ctx.drawImage(image.source, rect.x, rect.y, rect.width, rect.height);
}

/** The canvas as a PNG blob, or null when the platform gives none. */
export function canvasPngBlob(canvas: HTMLCanvasElement): Promise<Blob | null> {
  return new Promise((resolve) => {
    try {
      canvas.toBlob(resolve, 'image/png');
    } catch {
      resolve(null);
    }
  });
}

/** Reads a blob as a data URL; rejects when the blob cannot be read. */
export function readBlobAsDataUrl(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () =>
      typeof reader.result === 'string' ? resolve(reader.result) : reject(new Error('Failed to read image'));
    reader.onerror = () => reject(reader.error ?? new Error('Failed to read image'));
    reader.readAsDataURL(blob);
  });
}

/** Decodes an image address; rejects when it does not decode. */
export function decodeImage(src: string): Promise<DecodedImage> {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => resolve({ source: img, size: { width: img.naturalWidth, height: img.naturalHeight } });
    img.onerror = () => reject(new Error('Image did not decode'));
    img.src = src;
  });
}

/**
 * The decoded image of an address, or null while there is none, while it decodes, or when it does
 * not decode. A decode still running when the address changes is abandoned and its result ignored.
 */
export function useDecodedImage(src: string | null): DecodedImage | null {
  const [image, setImage] = useState<DecodedImage | null>(null);
  useEffect(() => {
    setImage(null);
    if (src === null) return undefined;
    let current = true;
    decodeImage(src).then(
      (decoded) => current && setImage(decoded),
      () => current && setImage(null),
    );
    return () => {
      current = false;
    };
  }, [src]);
  return image;
}
