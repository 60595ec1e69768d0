// The card file actions of the editor root: Import Card, the import of a card that the portrait
// panel found, Export JSON, Export PNG and New Card. They read the root's state through `current`
// and change it only through the root's own operations, and each reports its outcome as a status
// message. Every failure comes before anything is replaced, so a failed import leaves the card,
// the layout and the portrait as they were.

import { createEmptyCard, type CardLayout, type CardRecord } from '../model/card';
import { detectCardVersion } from '../model/layouts';
import { parseJson } from '../model/json';
import { readBlobBytes } from '../cardfiles/blobBytes';
import { downloadBlob, downloadCardJson, serializeCardJson } from '../cardfiles/cardJson';
import { CARD_IN_IMAGE_QUESTION, readCardFromPng, writeCardToPng, type EmbeddedCard } from '../cardfiles/pngCard';
import { confirmAction, saveExport } from '../cardfiles/save';
import {
  conversionFailureStatus,
  exportFileName,
  importedCard,
  importKind,
  jsonExportedStatus,
  jsonImportedStatus,
  JSON_FILTERS,
  mayCarryCard,
  NEW_CARD_QUESTION,
  pngExportedStatus,
  pngImportedStatus,
  PNG_FILTERS,
  STATUS,
} from './cardImport';
import { readBlobAsDataUrl } from '../image/cropCanvas';
import { portraitPng } from '../image/pickImage';

const utf8 = new TextDecoder();

/** The root state the actions read, as it stands when they run. */
export interface CardActionState {
  readonly card: CardRecord;
  readonly version: CardLayout;
  readonly imageBlob: Blob | null;
  readonly exportDirectory: string | null;
}

/** The root's operations the actions change its state through. */
export interface CardActionHost {
  readonly current: () => CardActionState;
  readonly replaceCard: (card: CardRecord) => void;
  readonly setEditingVersion: (layout: CardLayout) => void;
  /** Replaces the portrait; null for none (the portrait panel then draws the placeholder). */
  readonly setPortrait: (dataUrl: string | null, blob: Blob | null) => void;
  readonly showStatus: (text: string) => void;
  /** New Card: removes the stored working state, the last-saved time and the loaded saved-card id. */
  readonly forgetStoredState: () => void;
}

/** The file services the actions use; tests hand in stand-ins. */
export interface CardFileServices {
  /** A picked image as the PNG the portrait holds, in memory (see `portraitPng`). */
  readonly portraitPng: (file: Blob) => Promise<Blob>;
  readonly readCardFromPng: (file: Blob) => Promise<EmbeddedCard | undefined>;
  readonly writeCardToPng: (portrait: Blob, card: CardRecord, layout: CardLayout) => Promise<Blob>;
  readonly blobToDataUrl: (blob: Blob) => Promise<string>;
  readonly confirmAction: (message: string) => Promise<boolean>;
  readonly saveExport: typeof saveExport;
  readonly downloadBlob: (blob: Blob, fileName: string) => void;
  readonly downloadCardJson: (card: CardRecord, layout: CardLayout, fileName: string) => void;
}

export const CARD_FILE_SERVICES: CardFileServices = {
  portraitPng,
  readCardFromPng,
  writeCardToPng,
  blobToDataUrl: readBlobAsDataUrl,
  confirmAction: (message) => confirmAction(message),
  saveExport,
  downloadBlob,
  downloadCardJson,
};

export interface CardActions {
  readonly importFile: (file: File) => Promise<void>;
  readonly importDetectedCard: (embedded: EmbeddedCard) => void;
  readonly exportJson: () => Promise<void>;
  readonly exportPng: () => Promise<void>;
  readonly newCard: () => Promise<void>;
}

/** The card actions of one editor root. */
export function createCardActions(host: CardActionHost, services: CardFileServices = CARD_FILE_SERVICES): CardActions {
  const { showStatus } = host;

  async function importJson(file: File): Promise<void> {
    const value = parseJson(utf8.decode(await readBlobBytes(file)));
    const card = importedCard(value);
    const layout = detectCardVersion(value);
    host.replaceCard(card);
    host.setEditingVersion(layout);
    showStatus(jsonImportedStatus(layout));
  }

  async function importImage(file: File): Promise<void> {
    let png: Blob;
    try {
      png = await services.portraitPng(file);
    } catch (error) {
      console.error('Image conversion error:', error);
      showStatus(conversionFailureStatus(error));
      return;
    }
    const embedded = mayCarryCard(file) ? await services.readCardFromPng(file) : undefined;
    let card: { card: CardRecord; layout: CardLayout } | undefined;
    let status: string = STATUS.imageNoCardFound;
    if (embedded) {
      if (await services.confirmAction(CARD_IN_IMAGE_QUESTION)) {
        card = { card: importedCard(embedded.card), layout: embedded.detectedVersion };
        status = pngImportedStatus(embedded.detectedVersion);
      } else {
        status = STATUS.imageNoCardLoaded;
      }
    }
    // Read the portrait before anything is replaced, so that a failure leaves everything as it was.
    const dataUrl = await services.blobToDataUrl(png);
    if (card) {
      host.replaceCard(card.card);
      host.setEditingVersion(card.layout);
    }
    showStatus(status);
    host.setPortrait(dataUrl, png);
  }

  async function importFile(file: File): Promise<void> {
    try {
      switch (importKind(file)) {
        case 'json':
          return await importJson(file);
        case 'image':
          return await importImage(file);
        default:
          showStatus(STATUS.unsupported);
      }
    } catch (error) {
      console.error('Import error:', error);
      showStatus(STATUS.importError);
    }
  }

  function importDetectedCard(embedded: EmbeddedCard): void {
    try {
      const card = importedCard(embedded.card);
      host.replaceCard(card);
      host.setEditingVersion(embedded.detectedVersion);
      showStatus(pngImportedStatus(embedded.detectedVersion));
    } catch (error) {
      console.error('Import error:', error);
      showStatus(STATUS.importError);
    }
  }

  async function exportJson(): Promise<void> {
    const { card, version, exportDirectory } = host.current();
    try {
      const fileName = exportFileName(card.name, '.json');
      const outcome = await services.saveExport(serializeCardJson(card, version), fileName, JSON_FILTERS, exportDirectory);
      if (outcome === 'cancelled') return;
      if (outcome === 'web') services.downloadCardJson(card, version, fileName);
      showStatus(jsonExportedStatus(version));
    } catch (error) {
      console.error('Export error:', error);
      showStatus(STATUS.exportJsonError);
    }
  }

  async function exportPng(): Promise<void> {
    const { card, version, imageBlob, exportDirectory } = host.current();
    if (!imageBlob) {
      showStatus(STATUS.noImage);
      return;
    }
    try {
      const png = await services.writeCardToPng(imageBlob, card, version);
      const fileName = exportFileName(card.name, '.png');
      const outcome = await services.saveExport(png, fileName, PNG_FILTERS, exportDirectory);
      if (outcome === 'cancelled') return;
      if (outcome === 'web') services.downloadBlob(png, fileName);
      showStatus(pngExportedStatus(version));
    } catch (error) {
      console.error('Export error:', error);
      showStatus(STATUS.exportPngError);
    }
  }

  async function newCard(): Promise<void> {
    if (!(await services.confirmAction(NEW_CARD_QUESTION))) return;
    host.forgetStoredState();
    host.replaceCard(createEmptyCard());
    host.setEditingVersion('v1');
    host.setPortrait(null, null);
    showStatus(STATUS.newCard);
  }

  return { importFile, importDetectedCard, exportJson, exportPng, newCard };
}
