// Pure rules of the editor root: the editing layout under the format lock, the settings after a
// change, the pinned menu bar and the status timing.

import type { CardLayout, CardRecord } from '../model/card';
import type { Settings } from '../settings/settings';

/** A change of a watched item is written this long after the last change. */
export const AUTOSAVE_DELAY_MS = 500;
/** A status message is cleared this long after it was set, whatever the status then shows. */
export const STATUS_DURATION_MS = 3000;
/** Space between the pinned menu bar and the sticky image column, in CSS pixels. */
export const STICKY_GAP_PX = 16;

export const RESTORED_STATUS = 'Restored from auto-save';

export type EditorMode = 'janitor' | 'standard';

type FormatSettings = Pick<Settings, 'allowOtherFormats' | 'formatVersion'>;

/** The editing layout at start-up: the stored choice while other formats are allowed, else V1. */
export function initialEditingLayout(settings: FormatSettings): CardLayout {
  return settings.allowOtherFormats ? settings.formatVersion : 'v1';
}

/** The layout that may be edited: the requested one when other formats are allowed, else V1. */
export function effectiveLayout(requested: CardLayout, settings: Pick<Settings, 'allowOtherFormats'>): CardLayout {
  return settings.allowOtherFormats || requested === 'v1' ? requested : 'v1';
}

/** A settings record as it is kept after a change: locked formats always store V1. */
export function settingsForApply(next: Settings): Settings {
  return next.allowOtherFormats || next.formatVersion === 'v1' ? next : { ...next, formatVersion: 'v1' };
}

export function editorMode(settings: Pick<Settings, 'janitorMode'>): EditorMode {
  return settings.janitorMode ? 'janitor' : 'standard';
}

/** The menu bar is pinned while the user wants it so and the settings panel is closed. */
export function isMenuBarPinned(settings: Pick<Settings, 'stickyMenuBar'>, settingsPanelOpen: boolean): boolean {
  return settings.stickyMenuBar && !settingsPanelOpen;
}

/** The value of `--sticky-offset` for a pinned menu bar of the given height. */
export function stickyOffset(menuBarHeight: number): string {
  return `${menuBarHeight + STICKY_GAP_PX}px`;
}

/**
 * The working card after a partial update: the current members, then every member of the partial
 * over them. A member handed over as undefined is removed (an absent lorebook, say).
 */
export function mergeCard(card: CardRecord, partial: Partial<CardRecord>): CardRecord {
  const next: Record<string, unknown> = { ...card, ...partial };
  for (const [member, value] of Object.entries(partial)) {
    if (value === undefined) delete next[member];
  }
  return next as CardRecord;
}
