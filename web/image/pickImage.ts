// What happens to a file picked for the portrait or dropped on it: checked to be an image,
// converted to a PNG held in memory (as the import picker's images are too), searched for a card
// (PNG files only), and read as a data URL.

import { readBlobBytes } from '../cardfiles/blobBytes';
import { ensurePngBlob } from '../cardfiles/images';
import { CARD_IN_IMAGE_QUESTION, readCardFromPng, type EmbeddedCard } from '../cardfiles/pngCard';
import { confirmAction } from '../cardfiles/save';
import { readBlobAsDataUrl } from './cropCanvas';

export const NOT_AN_IMAGE_TEXT = 'Please select an image file';
export const CONVERSION_FAILED_TEXT = 'Failed to process image';
export const CONVERSION_ERROR_PREFIX = 'Image conversion error:';

/**
 * The PNG a picked or dropped file gives the portrait, held in memory. A PNG file is taken as it
 * is, and a File (or a slice of one) still refers to the user's file on disk: once that file
 * changes (an export written onto it) it can no longer be read, and every later Export PNG would
 * fail. So the bytes are read out now, while the file is as it was picked.
 */
export async function portraitPng(file: Blob): Promise<Blob> {
  const png = await ensurePngBlob(file);
  return new Blob([await readBlobBytes(png)], { type: 'image/png' });
}

export interface PickHandlers {
  /** Shows (text) or clears (null) the error under the portrait. */
  readonly setError: (text: string | null) => void;
  readonly onImageChange: (dataUrl: string, blob: Blob) => void;
  /** Without it no card is looked for. */
  readonly onPngCardDetected?: (embedded: EmbeddedCard) => void;
}

/** Asks about a card in a PNG and hands it over on yes; any failure counts as no card or no. */
async function offerEmbeddedCard(file: Blob, onPngCardDetected: (embedded: EmbeddedCard) => void): Promise<void> {
  try {
    const embedded = await readCardFromPng(file);
    if (embedded && (await confirmAction(CARD_IN_IMAGE_QUESTION))) onPngCardDetected(embedded);
  } catch {
    // A card that cannot be read is no card; the image is taken all the same.
  }
}

/**
 * Runs the pick steps for one file. The image is reported only after the card question (if any)
 * has been answered, so on an import the card is replaced first and the portrait right after.
 */
export async function takePickedFile(file: File, handlers: PickHandlers): Promise<void> {
  handlers.setError(null);
  if (!file.type.startsWith('image/')) {
    handlers.setError(NOT_AN_IMAGE_TEXT);
    return;
  }
  let png: Blob;
  try {
    png = await portraitPng(file);
  } catch (error) {
    console.error(CONVERSION_ERROR_PREFIX, error);
    const message = error instanceof Error ? error.message : '';
    handlers.setError(message || CONVERSION_FAILED_TEXT);
    return;
  }
  if (file.type === 'image/png' && handlers.onPngCardDetected) await offerEmbeddedCard(file, handlers.onPngCardDetected);
  let dataUrl: string;
  try {
    dataUrl = await readBlobAsDataUrl(png);
  } catch {
    return; // the portrait stays as it was
  }
  handlers.onImageChange(dataUrl, png);
}
