// Small helpers of the editor root: data URLs as blobs, and the addresses of static page files.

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
