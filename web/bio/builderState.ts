// The builder's stored work: its sections and theme, under one local-storage key. A stored record
// is repaired member by member when read, so whatever shape it holds the builder opens.

import {
  BUILDER_THEMES,
  DEFAULT_BUILDER_THEME_ID,
  createBuilderSection,
  type BuilderSection,
} from './builder';

export interface BuilderState {
  readonly sections: readonly BuilderSection[];
  readonly themeId: string;
}

export const BUILDER_STATE_KEY = 'quorvel-bio-builder';

export const DEFAULT_BUILDER_STATE: BuilderState = { sections: [], themeId: DEFAULT_BUILDER_THEME_ID };

/**
 * The stored sections that can be shown: entries with a text `id` and a text `title`, each over
 * the defaults of a new section, with a list for `images` and a boolean `divider`. Members the
 * builder does not know stay. An id already taken by an earlier section is replaced by a new one,
 * so every section can be told apart.
 */
function repairSections(stored: unknown): readonly BuilderSection[] {
  if (!Array.isArray(stored)) return [];
  const seen = new Set<string>();
  const sections: BuilderSection[] = [];
  for (const entry of stored as unknown[]) {
    if (typeof entry !== 'object' || entry === null) continue;
    const { id, title, images, divider, ...rest } = entry as Record<string, unknown>;
    if (typeof id !== 'string' || typeof title !== 'string') continue;
    const section = createBuilderSection({
      ...(seen.has(id) ? {} : { id }),
      title,
      ...rest,
      images: Array.isArray(images) ? images : [],
      divider: Boolean(divider),
    });
    seen.add(section.id);
    sections.push(section);
  }
  return sections;
}

/** The stored builder state, repaired; the default state when nothing usable is stored. */
export function loadBuilderState(): BuilderState {
  try {
    const text = localStorage.getItem(BUILDER_STATE_KEY);
    if (!text) return DEFAULT_BUILDER_STATE;
    const parsed: unknown = JSON.parse(text);
    if (parsed === null) throw new TypeError('the stored builder state is null');
    const stored = parsed as Record<string, unknown>;
    const themeId = stored.themeId;
    return {
      sections: repairSections(stored.sections),
      themeId:
        typeof themeId === 'string' && BUILDER_THEMES.some((t) => t.id === themeId)
          ? themeId
          : DEFAULT_BUILDER_THEME_ID,
    };
  } catch (error) {
    console.error('Error loading builder state:', error);
    return DEFAULT_BUILDER_STATE;
  }
}

/** Stores the whole state; a failure is logged and the caller goes on. */
export function saveBuilderState(state: BuilderState): void {
  try {
    localStorage.setItem(BUILDER_STATE_KEY, JSON.stringify(state));
  } catch (error) {
    console.error('Error saving builder state:', error);
  }
}
