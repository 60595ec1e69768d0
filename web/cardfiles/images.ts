// Turning any picked image into a PNG, and the placeholder portrait shown when a card has none.

import { isReadablePng } from './pngCard';

export const ERR_IMAGE_LOAD = 'Failed to load image. The file may be corrupted or not a valid image.';
export const ERR_CANVAS_CONTEXT = 'Failed to get canvas context';
export const ERR_PNG_CONVERT = 'Failed to convert image to PNG';

export const PLACEHOLDER_WIDTH = 400;
export const PLACEHOLDER_HEIGHT = 600;

function canvasToPng(canvas: HTMLCanvasElement): Promise<Blob | null> {
  return new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
}

/**
 * A PNG blob for a picked image. A file declared "image/png" whose chunks read (signature, chunk
 * walk, CRCs) comes back unchanged; any other file, a misnamed or damaged "PNG" included, is
 * decoded by the browser and redrawn at its natural size, so only its pixels remain (a JPEG named
 * .png becomes a real PNG, a damaged file fails to load like any other).
 */
export async function ensurePngBlob(file: Blob): Promise<Blob> {
  if (file.type === 'image/png' && (await isReadablePng(file))) return file;
  const url = URL.createObjectURL(file);
  let image: HTMLImageElement;
  try {
    image = await new Promise<HTMLImageElement>((resolve, reject) => {
      const img = new Image();
      img.onload = () => resolve(img);
      img.onerror = () => reject(new Error(ERR_IMAGE_LOAD));
      img.src = url;
    });
  } finally {
    URL.revokeObjectURL(url);
  }
  const canvas = document.createElement('canvas');
  canvas.width = image.naturalWidth;
  canvas.height = image.naturalHeight;
  const context = canvas.getContext('2d');
  if (!context) throw new Error(ERR_CANVAS_CONTEXT);
  context.drawImage(image, 0, 0);
  const png = await canvasToPng(canvas);
  if (!png) throw new Error(ERR_PNG_CONVERT);
  return png;
}

/** Draws the placeholder portrait (400 by 600) on a 2D context. */
export function drawPlaceholder(ctx: CanvasRenderingContext2D): void {
  const w = PLACEHOLDER_WIDTH;
  const h = PLACEHOLDER_HEIGHT;

  const gradient = ctx.createLinearGradient(0, 0, 0, h);
  gradient.addColorStop(0, '#262626');
  gradient.addColorStop(1, '#171717');
  ctx.fillStyle = gradient;
  ctx.fillRect(0, 0, w, h);

  ctx.fillStyle = 'rgba(255, 255, 255, 0.02)';
  for (let c = 0; c < 20; c++) {
    for (let r = 0; r < 30; r++) {
      if ((c + r) % 2 === 0) ctx.fillRect(c * 20, r * 20, 20, 20);
    }
  }

  ctx.fillStyle = '#374151';
  ctx.beginPath();
  ctx.arc(200, 250, 80, 0, Math.PI * 2);
  ctx.fill();

  ctx.fillStyle = '#6b7280';
  ctx.beginPath();
  ctx.arc(200, 230, 35, 0, Math.PI * 2);
  ctx.fill();

  // Shoulders: the upper half of an ellipse, closed by its horizontal diameter.
  ctx.beginPath();
  ctx.ellipse(200, 320, 55, 35, 0, Math.PI, 0);
  ctx.closePath();
  ctx.fill();

  ctx.fillStyle = '#9ca3af';
  ctx.font = '16px system-ui, sans-serif';
  ctx.textAlign = 'center';
  ctx.textBaseline = 'alphabetic';
  ctx.fillText('Character Card', 200, 420);
}

/**
 * The placeholder portrait as a PNG blob. When the browser gives no drawing surface or no PNG,
 * no error is reported and the promise never settles: the caller keeps waiting for a portrait.
 */
export function createPlaceholderImage(): Promise<Blob> {
  return new Promise<Blob>((resolve) => {
    const canvas = document.createElement('canvas');
    canvas.width = PLACEHOLDER_WIDTH;
    canvas.height = PLACEHOLDER_HEIGHT;
    const ctx = canvas.getContext('2d');
    if (!ctx) return;
    drawPlaceholder(ctx);
    canvas.toBlob((blob) => {
      if (blob) resolve(blob);
    }, 'image/png');
  });
}
