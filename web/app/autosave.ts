// The working state kept between runs: the one owner of the local-storage key
// "character-card-editor-state". Nothing else reads or writes this key.
//
// The record is written as compact JSON through the model's JSON writer, so that members the card
// carries "as found" (`extensions`, `character_book`, ...) keep their member order and their
// numbers exactly as they were read.

import type { CardLayout, CardRecord } from '../model/card';
import { parseJson, stringifyJson } from '../model/json';

export const AUTOSAVE_STORAGE_KEY = 'character-card-editor-state';

/** What the editor hands to `writeAutosave`; `savedAt` is added at the write. */
export interface AutosaveInput {
  readonly cardData: CardRecord;
  readonly version: CardLayout;
  readonly imageData: string | null;
  readonly loadedCardId: string | null;
}

/** The stored working state, members in stored order. */
export interface AutosaveRecord extends AutosaveInput {
  /** Milliseconds since 1970-01-01 00:00 UTC at the write. */
  readonly savedAt: number;
}

/**
 * The stored working state, parsed but not checked: older or foreign storage may hold any JSON
 * value here. Returns undefined when nothing (or the empty text) is stored, or when reading or
 * parsing fails (logged).
 */
export function loadAutosave(): unknown {
  try {
    const text = localStorage.getItem(AUTOSAVE_STORAGE_KEY);
    if (text === null || text === '') return undefined;
    return parseJson(text);
  } catch (error) {
    console.error('Error loading from localStorage:', error);
    return undefined;
  }
}

/**
 * Stores the working state with `savedAt` = now. Returns the stored record when the write went
 * through, or undefined when it failed (storage full or refused; logged), so that the caller never
 * reports a write that did not happen.
 */
export function writeAutosave(input: AutosaveInput, now: () => number = Date.now): AutosaveRecord | undefined {
  const record: AutosaveRecord = {
    cardData: input.cardData,
    version: input.version,
    imageData: input.imageData,
    loadedCardId: input.loadedCardId,
    savedAt: now(),
  };
  try {
    localStorage.setItem(AUTOSAVE_STORAGE_KEY, stringifyJson(record));
    return record;
  } catch (error) {
    console.error('Error saving to localStorage:', error);
    return undefined;
  }
}

/** Removes the stored working state. A failure is logged and otherwise ignored. */
export function clearAutosave(): void {
  try {
    localStorage.removeItem(AUTOSAVE_STORAGE_KEY);
  } catch (error) {
    console.error('Error clearing localStorage:', error);
  }
}

/**
 * Calls `flush` when the page is hidden or goes away ("pagehide", or "visibilitychange" to hidden),
 * so that a change still waiting for its auto-save delay is written before the window closes. The
 * desktop shell sends "pagehide" when its window is closed and waits for the answer. Returns the
 * function that stops listening.
 */
export function flushWhenHidden(target: Window, flush: () => void): () => void {
  const onPageHide = (): void => flush();
  const onVisibility = (): void => {
    if (target.document.visibilityState === 'hidden') flush();
  };
  target.addEventListener('pagehide', onPageHide);
  target.document.addEventListener('visibilitychange', onVisibility);
  return () => {
    target.removeEventListener('pagehide', onPageHide);
    target.document.removeEventListener('visibilitychange', onVisibility);
  };
}
