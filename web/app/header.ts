// The fixed texts of the menu bar and the footer: the format options, the layout notes of the
// format banner, the lock badge and the footer's outside addresses.

import type { CardLayout } from '../model/card';
import type { EditorMode } from './editorState';

export interface FormatOption {
  readonly value: CardLayout;
  readonly label: string;
  readonly description: string;
}

export const FORMAT_OPTIONS: readonly FormatOption[] = [
  { value: 'v1', label: 'V1', description: 'Basic fields only (default, JanitorAI-verified)' },
  { value: 'v1x', label: 'V1 Exp', description: 'V1 + multiple first messages (experimental, still imports as V1)' },
  { value: 'v2', label: 'V2', description: 'Extended fields + lorebook' },
  { value: 'v3', label: 'V3', description: 'Full features + assets' },
];

const JANITOR_NOTE = '— Bio (HTML) is saved as card Personality · Personality is saved as card Description';
const STANDARD_NOTES: Readonly<Record<CardLayout, string>> = {
  v1: '— Basic fields: name, description, personality, scenario, messages',
  v1x: '— V1 fields + alternate greetings (experimental: extra keys are ignored by JanitorAI)',
  v2: '— Extended fields + system prompts, metadata, tags, lorebook',
  v3: '— Full features: assets, group greetings, timestamps, regex entries',
};

/** The format banner's note on what the editing layout carries. */
export function layoutNote(mode: EditorMode, layout: CardLayout): string {
  return mode === 'janitor' ? JANITOR_NOTE : STANDARD_NOTES[layout];
}

/** The format banner's words before the layout label. */
export function bannerPrefix(mode: EditorMode): string {
  return mode === 'janitor' ? 'JanitorAI mode · importing as ' : 'Editing as ';
}

export function lockBadgeText(mode: EditorMode): string {
  return mode === 'janitor' ? 'JanitorAI · V1 (locked)' : 'V1 (locked)';
}

export const LOCK_BADGE_TOOLTIP = 'Unlock in Settings > Advanced';
export const LOCK_NOTE = 'Can be changed in Settings → Advanced';
export const JANITOR_FORMAT_WARNING = 'JanitorAI import is only verified with V1 — export as V1 for JanitorAI cards.';

/** The footer's outside addresses. */
export const FOOTER_LINKS = {
  kopimi: 'https://www.kopimi.com/kopimi/',
  download: 'https://quorvel.app/download',
  site: 'https://quorvel.app/',
} as const;
