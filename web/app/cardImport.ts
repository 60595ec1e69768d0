// The rules of the card file actions (Import Card, a card found in a dropped portrait, Export JSON,
// Export PNG, New Card) apart from the views: which files are cards, the New Card question, the status
// texts and the export file names.

import { formatLabel, type CardLayout, type CardRecord } from '../model/card';
import { isJsonObject } from '../model/json';
import { normalizeImportedCard } from '../model/layouts';
import { sanitizeFileName, type FileFilter } from '../cardfiles/save';

export const NEW_CARD_QUESTION = 'This will clear your current card and start fresh. Are you sure?';

export const JSON_FILTERS: readonly FileFilter[] = [{ name: 'JSON', extensions: ['json'] }];
export const PNG_FILTERS: readonly FileFilter[] = [{ name: 'PNG image', extensions: ['png'] }];

/** What the import picker offers. */
export const IMPORT_ACCEPT = '.json,image/*';

export const STATUS = {
  importError: 'Error importing file',
  unsupported: 'Unsupported file format. Use .json or an image file',
  conversionFailed: 'Failed to convert image to PNG',
  imageNoCardLoaded: 'Image imported (no character data loaded)',
  imageNoCardFound: 'Image imported (no character data found)',
  exportJsonError: 'Error exporting JSON',
  exportPngError: 'Error exporting PNG',
  noImage: 'Please add an image first',
  newCard: 'New card created',
} as const;

export const jsonImportedStatus = (layout: CardLayout): string => `JSON imported (${formatLabel(layout)})`;
export const pngImportedStatus = (layout: CardLayout): string => `PNG imported (${formatLabel(layout)})`;
export const jsonExportedStatus = (layout: CardLayout): string => `JSON exported (${formatLabel(layout)})`;
export const pngExportedStatus = (layout: CardLayout): string => `PNG exported (${formatLabel(layout)})`;

/** Members of which a card in any layout has at least one at its top level. */
export const CARD_MARKER_MEMBERS = ['spec', 'data', 'name', 'description', 'personality', 'scenario', 'first_mes', 'mes_example'] as const;

/** Raised for a JSON value that is no card at all (a bio export, a list, a number, ...). */
export class NotACardError extends Error {
  constructor() {
    super('The file holds no character card.');
    this.name = 'NotACardError';
  }
}

/** True for a JSON object that carries at least one member that marks a card. */
export function isCardJson(value: unknown): boolean {
  return isJsonObject(value) && CARD_MARKER_MEMBERS.some((member) => Object.hasOwn(value, member));
}

/**
 * The working card made from an imported card value. A value that is no card is refused with a
 * `NotACardError` rather than read as an empty card, which would replace the user's work with
 * nothing; a malformed card fails as normalisation fails.
 */
export function importedCard(value: unknown): CardRecord {
  if (!isCardJson(value)) throw new NotACardError();
  return normalizeImportedCard(value);
}

/** How `importFile` treats a picked file. */
export type ImportKind = 'json' | 'image' | 'unsupported';

/** A name ending in ".json" (exactly, in lower case) is a JSON card; a type "image/…" an image. */
export function importKind(file: { readonly name: string; readonly type: string }): ImportKind {
  if (file.name.endsWith('.json')) return 'json';
  if (file.type.startsWith('image/')) return 'image';
  return 'unsupported';
}

/** Only a file declared as PNG is searched for a card. */
export function mayCarryCard(file: { readonly type: string }): boolean {
  return file.type === 'image/png';
}

/** The status for an image that failed to convert: its own message, else the fixed text. */
export function conversionFailureStatus(error: unknown): string {
  return error instanceof Error ? error.message : STATUS.conversionFailed;
}

/**
 * A value read from a foreign file or storage as text: a text as it is, a finite number as its
 * digits, anything else as none.
 */
export function textOf(value: unknown): string | undefined {
  if (typeof value === 'string') return value;
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  return undefined;
}

/**
 * The card's name as the text an export file is named after. A card read from a foreign file may
 * hold anything under `name`; what is no text counts as no name.
 */
export function cardNameText(name: unknown): string {
  return textOf(name) ?? '';
}

/** The export file name: the cleaned card name (or "character"), then the extension. */
export function exportFileName(name: unknown, extension: '.json' | '.png'): string {
  const text = cardNameText(name);
  return sanitizeFileName(text === '' ? 'character' : text) + extension;
}
