// Small helpers of the editor root: data URLs as blobs, stored portraits, and the addresses of
// static page files.

import { isValidPortrait } from '../image/previewFit';

/**
 * Decodes a data URL into a blob. The media type is what follows "data:" in the header (the text
 * before the first comma) up to the first ";", or "application/octet-stream" when that is empty or
 * the header does not begin with "data:". The payload (after the first comma, up to a further
 * comma) is base64; a payload that is not base64 rejects with the decoder's error.
 */
export async function dataUrlToBlob(dataUrl: string): Promise<Blob> {
  const comma = dataUrl.indexOf(',');
  const header = comma < 0 ? dataUrl : dataUrl.slice(0, comma);
  const payload = comma < 0 ? '' : dataUrl.slice(comma + 1).split(',')[0];
  let mediaType = '';
  if (header.startsWith('data:')) {
    const parameters = header.indexOf(';');
    mediaType = header.slice(5, parameters < 0 ? undefined : parameters);
  }
  const binary = atob(payload);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return new Blob([bytes], { type: mediaType === '' ? 'application/octet-stream' : mediaType });
}

/** The address of a static file served next to the start page ("icon.svg", "jolly-roger.svg"). */
export function staticFileUrl(fileName: string): string {
  return `./${fileName}`;
}

const PNG_SIGNATURE = [137, 80, 78, 71, 13, 10, 26, 10];

/**
 * The portrait a stored data URL stands for, both forms, or null when it is none: only a
 * "data:image/png;base64," URL whose bytes begin like a PNG counts. Anything else (another image
 * type, text that is not base64, bytes of something else) gives null, so that the caller drops it
 * and the portrait panel draws the placeholder instead of keeping an earlier portrait.
 */
export async function storedPortrait(dataUrl: unknown): Promise<{ dataUrl: string; blob: Blob } | null> {
  if (!isValidPortrait(dataUrl)) return null;
  try {
    // The first 12 base64 characters hold the first 9 bytes: the signature is the first 8.
    const payload = dataUrl.indexOf(',') + 1;
    const head = atob(dataUrl.slice(payload, payload + 12));
    if (PNG_SIGNATURE.some((byte, i) => head.charCodeAt(i) !== byte)) return null;
    return { dataUrl, blob: await dataUrlToBlob(dataUrl) };
  } catch {
    return null; // not base64
  }
}
