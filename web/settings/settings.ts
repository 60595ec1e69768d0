// The user's preferences: one plain record, stored whole in local storage as compact JSON. This
// module is the only one that reads or writes its storage key.

import { trimWhiteSpace } from '../model/whiteSpace';

/** Card layout ids, in the order the format selector lists them. */
export const FORMAT_VERSIONS = ['v1', 'v1x', 'v2', 'v3'] as const;
export type FormatVersion = (typeof FORMAT_VERSIONS)[number];

/** Theme ids; "default" is the theme labelled Classic. */
export const THEME_IDS = ['default', 'janitor', 'christmas', 'custom'] as const;
export type ThemeId = (typeof THEME_IDS)[number];

/** The text fields that can grow with their text, in the order the settings panel lists them. */
export const AUTO_GROW_FIELDS = [
  'description',
  'personality',
  'scenario',
  'firstMessage',
  'exampleMessages',
  'systemPrompt',
  'postHistoryInstructions',
  'creatorNotes',
  'lorebookContent',
  'bio',
] as const;
export type AutoGrowKey = (typeof AUTO_GROW_FIELDS)[number];

export type AutoGrowFlags = { readonly [K in AutoGrowKey]: boolean };

export const AUTO_GROW_LABELS: Readonly<Record<AutoGrowKey, string>> = Object.freeze({
  description: 'Description',
  personality: 'Personality',
  scenario: 'Scenario',
  firstMessage: 'First message',
  exampleMessages: 'Example messages',
  systemPrompt: 'System prompt',
  postHistoryInstructions: 'Post-history instructions',
  creatorNotes: 'Creator notes',
  lorebookContent: 'Lorebook entry content',
  bio: 'Bio (HTML)',
});

export interface Settings {
  readonly janitorMode: boolean;
  readonly allowOtherFormats: boolean;
  readonly formatVersion: FormatVersion;
  readonly theme: ThemeId;
  readonly customAccent: string;
  readonly customBackground: string;
  readonly exportDirectory: string | null;
  readonly stickyMenuBar: boolean;
  readonly autoGrow: AutoGrowFlags;
}

export const SETTINGS_STORAGE_KEY = 'quorvel-editor-settings';

export const HEX_COLOR_PATTERN = /^#(?:[0-9a-fA-F]{3}|[0-9a-fA-F]{6})$/;

export const DEFAULT_AUTO_GROW: AutoGrowFlags = Object.freeze({
  description: false,
  personality: false,
  scenario: false,
  firstMessage: false,
  exampleMessages: false,
  systemPrompt: false,
  postHistoryInstructions: false,
  creatorNotes: false,
  lorebookContent: false,
  bio: false,
});

export const DEFAULT_SETTINGS: Settings = Object.freeze({
  janitorMode: true,
  allowOtherFormats: false,
  formatVersion: 'v1',
  theme: 'janitor',
  customAccent: '#8b5cf6',
  customBackground: '#171717',
  exportDirectory: null,
  stickyMenuBar: false,
  autoGrow: DEFAULT_AUTO_GROW,
});

function isRecord(value: unknown): value is Readonly<Record<string, unknown>> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function freshDefaults(): Settings {
  return { ...DEFAULT_SETTINGS, autoGrow: { ...DEFAULT_AUTO_GROW } };
}

/** True exactly for a text equal to one of the card layout ids. */
export function isFormatVersion(value: unknown): value is FormatVersion {
  return typeof value === 'string' && (FORMAT_VERSIONS as readonly string[]).includes(value);
}

function isThemeId(value: unknown): value is ThemeId {
  return typeof value === 'string' && (THEME_IDS as readonly string[]).includes(value);
}

/** "#" and six lower-case hex digits, or null when the value is no #rgb / #rrggbb colour. */
export function normalizeHexColor(value: unknown): string | null {
  if (typeof value !== 'string') return null;
  const text = trimWhiteSpace(value);
  if (!HEX_COLOR_PATTERN.test(text)) return null;
  if (text.length === 4) {
    return `#${text[1]}${text[1]}${text[2]}${text[2]}${text[3]}${text[3]}`.toLowerCase();
  }
  return text.toLowerCase();
}

/** A fresh flags record: the stored boolean flags of the ten keys, false for everything else. */
export function normalizeAutoGrow(value: unknown): AutoGrowFlags {
  const flags: Record<AutoGrowKey, boolean> = { ...DEFAULT_AUTO_GROW };
  if (isRecord(value)) {
    for (const key of AUTO_GROW_FIELDS) {
      const flag = value[key];
      if (typeof flag === 'boolean') flags[key] = flag;
    }
  }
  return flags;
}

function booleanOr(value: unknown, fallback: boolean): boolean {
  return typeof value === 'boolean' ? value : fallback;
}

function normalizeExportDirectory(value: unknown): string | null {
  if (typeof value !== 'string') return null;
  const trimmed = trimWhiteSpace(value);
  return trimmed === '' ? null : trimmed;
}

function fromStored(parsed: unknown): Settings {
  if (parsed === null) throw new TypeError('stored settings are null');
  const stored: Readonly<Record<string, unknown>> = isRecord(parsed) ? parsed : {};
  const d = DEFAULT_SETTINGS;
  return {
    janitorMode: booleanOr(stored.janitorMode, d.janitorMode),
    allowOtherFormats: booleanOr(stored.allowOtherFormats, d.allowOtherFormats),
    formatVersion: isFormatVersion(stored.formatVersion) ? stored.formatVersion : d.formatVersion,
    theme: isThemeId(stored.theme) ? stored.theme : d.theme,
    customAccent: normalizeHexColor(stored.customAccent) ?? d.customAccent,
    customBackground: normalizeHexColor(stored.customBackground) ?? d.customBackground,
    exportDirectory: normalizeExportDirectory(stored.exportDirectory),
    stickyMenuBar: booleanOr(stored.stickyMenuBar, d.stickyMenuBar),
    autoGrow: normalizeAutoGrow(stored.autoGrow),
  };
}

/** The stored settings, repaired member by member; defaults when nothing usable is stored. */
export function loadSettings(): Settings {
  try {
    const text = localStorage.getItem(SETTINGS_STORAGE_KEY);
    if (text === null || text === '') return freshDefaults();
    return fromStored(JSON.parse(text));
  } catch (error) {
    console.error('Error loading settings:', error);
    return freshDefaults();
  }
}

/** Stores the record whole, replacing what was there; a failure is logged and otherwise ignored. */
export function saveSettings(settings: Settings): void {
  try {
    const stored = {
      janitorMode: settings.janitorMode,
      allowOtherFormats: settings.allowOtherFormats,
      formatVersion: settings.formatVersion,
      theme: settings.theme,
      customAccent: settings.customAccent,
      customBackground: settings.customBackground,
      exportDirectory: settings.exportDirectory,
      stickyMenuBar: settings.stickyMenuBar,
      autoGrow: Object.fromEntries(AUTO_GROW_FIELDS.map((key) => [key, settings.autoGrow[key]])),
    };
    localStorage.setItem(SETTINGS_STORAGE_KEY, JSON.stringify(stored));
  } catch (error) {
    console.error('Error saving settings:', error);
  }
}
