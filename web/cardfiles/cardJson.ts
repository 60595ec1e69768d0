// The JSON card file (two-space layout, UTF-8 without byte-order mark, no final line break) and
// browser downloads.

import type { CardLayout, CardRecord } from '../model/card';
import { toLayout } from '../model/layouts';
import { stringifyJson } from '../model/json';

export const CARD_JSON_TYPE = 'application/json';

/** The card's JSON file text in a layout: `v1`, `v1x`, `v2`, and V3 for any other layout. */
export function serializeCardJson(card: CardRecord, layout: CardLayout): string {
  return stringifyJson(toLayout(card, layout), 2);
}

/** Offers a blob to the user as a download under `fileName`. */
export function downloadBlob(blob: Blob, fileName: string): void {
  const url = URL.createObjectURL(blob);
  try {
    const link = document.createElement('a');
    link.href = url;
    link.download = fileName;
    document.body.appendChild(link);
    link.click();
    link.remove();
  } finally {
    URL.revokeObjectURL(url);
  }
}

/** Downloads the card's JSON file text (type "application/json") under `fileName`. */
export function downloadCardJson(card: CardRecord, layout: CardLayout, fileName: string): void {
  const text = serializeCardJson(card, layout);
  downloadBlob(new Blob([text], { type: CARD_JSON_TYPE }), fileName);
}
