// The bio JSON file: a small JSON object that carries one bio between machines or programs. It is
// always offered as a plain download, in the desktop build too, and read back from a picked file.

import { readBlobBytes } from '../cardfiles/blobBytes';
import { downloadBlob } from '../cardfiles/cardJson';
import { confirmAction } from '../cardfiles/save';
import { isBlank } from './lint';

export const BIO_JSON_FORMAT = 'quorvel-bio';
export const BIO_JSON_VERSION = 1;
export const BIO_JSON_FILE_NAME = 'bio-export.json';
export const BIO_JSON_TYPE = 'application/json';

export const EMPTY_BIO_EXPORT_ALERT = 'Nothing to export - the bio is empty.';
export const NOT_JSON_ALERT = 'Could not parse this file as JSON.';
export const NO_BIO_ALERT = 'No bio HTML found in this JSON file.';
export const REPLACE_BIO_QUESTION = 'Replace the current bio with the imported one?';

/** The file's members, in the file's order. */
export interface BioJsonFile {
  readonly format: typeof BIO_JSON_FORMAT;
  readonly version: typeof BIO_JSON_VERSION;
  /** UTC, ISO 8601 with milliseconds. */
  readonly exportedAt: string;
  readonly bio: string;
}

/** The file's text: two-space indented, no line feed after the closing brace. */
export function bioJsonText(bio: string, moment: Date = new Date()): string {
  const file: BioJsonFile = {
    format: BIO_JSON_FORMAT,
    version: BIO_JSON_VERSION,
    exportedAt: moment.toISOString(),
    bio,
  };
  return JSON.stringify(file, null, 2);
}

/**
 * Offers the bio as "bio-export.json". A blank bio (nothing left after trimming white space) is
 * not exported: the user is told so instead.
 */
export function exportBioJson(bio: string): void {
  if (isBlank(bio)) {
    window.alert(EMPTY_BIO_EXPORT_ALERT);
    return;
  }
  try {
    downloadBlob(new Blob([bioJsonText(bio)], { type: BIO_JSON_TYPE }), BIO_JSON_FILE_NAME);
  } catch (error) {
    console.error('Export error:', error);
  }
}

/** What a file's text holds: the bio, or the alert that says why it holds none. */
export type BioJsonReading = { readonly bio: string } | { readonly alert: string };

/**
 * Reads the bio out of a bio JSON file's text: the member `bio` when it is text, else the member
 * `html` when it is text. Nothing else in the object is examined.
 */
export function readBioJson(text: string): BioJsonReading {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return { alert: NOT_JSON_ALERT };
  }
  if (typeof parsed === 'object' && parsed !== null && !Array.isArray(parsed)) {
    const file = parsed as Record<string, unknown>;
    if (typeof file.bio === 'string') return { bio: file.bio };
    if (typeof file.html === 'string') return { bio: file.html };
  }
  return { alert: NO_BIO_ALERT };
}

/**
 * A file's bytes as text: UTF-8, or UTF-16 when a UTF-16 byte-order mark says so; a byte-order
 * mark is dropped and malformed bytes become U+FFFD.
 */
export function decodeTextFile(bytes: Uint8Array): string {
  let encoding = 'utf-8';
  if (bytes[0] === 0xff && bytes[1] === 0xfe) encoding = 'utf-16le';
  else if (bytes[0] === 0xfe && bytes[1] === 0xff) encoding = 'utf-16be';
  // Each decoder drops its own byte-order mark.
  return new TextDecoder(encoding).decode(bytes);
}

/**
 * Imports a picked bio JSON file: when it holds a bio and the user agrees to replace a bio that is
 * not empty, the bio goes to `onBio`. A file that cannot be read changes nothing and says nothing.
 */
export async function importBioJson(
  file: Blob,
  currentBio: string,
  onBio: (bio: string) => void,
): Promise<void> {
  let text: string;
  try {
    text = decodeTextFile(await readBlobBytes(file));
  } catch (error) {
    console.error('Import error:', error);
    return;
  }
  const reading = readBioJson(text);
  if ('alert' in reading) {
    window.alert(reading.alert);
    return;
  }
  if (currentBio !== '' && !(await confirmAction(REPLACE_BIO_QUESTION))) return;
  onBio(reading.bio);
}
