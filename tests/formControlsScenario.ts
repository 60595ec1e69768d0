// The form controls as a returning user finds them, shared by the look tests of both engines: the
// stored settings and card that open the editor with a lorebook entry, an asset and the bio
// builder, the check boxes of those views with the state each is found in, and what each engine's
// pictures of those boxes must show.
import { expect } from 'vitest';

import { changedPixels, channelDistance, CHROMIUM_UNTICKED_FILL, ringThickness, type CheckboxLook, type Picture } from './desktop/pixels';

export type ThemeId = 'janitor' | 'christmas' | 'custom' | 'default';

export const THEMES: readonly (readonly [name: string, theme: ThemeId])[] = [
  ['JanitorAI', 'janitor'],
  ['Christmas', 'christmas'],
  ['Custom', 'custom'],
  ['Classic', 'default'],
];

const BOOK = {
  extensions: {},
  entries: [
    { keys: ['forest'], content: 'The forest.', extensions: {}, enabled: true, insertion_order: 1, id: 1, name: '', priority: 10, position: 'before_char' },
  ],
};

/**
 * What local storage holds for a returning user: the settings, a V3 card (standard mode) or a V1
 * card (JanitorAI mode) with a lorebook and an asset, and the bio builder with one section.
 */
export function returningUser(theme: ThemeId, janitorMode: boolean): Record<string, string> {
  const settings = {
    janitorMode,
    allowOtherFormats: !janitorMode,
    formatVersion: janitorMode ? 'v1' : 'v3',
    theme,
    customAccent: '#8b5cf6',
    customBackground: '#171717',
  };
  const cardData = { name: 'Mira', character_book: BOOK, assets: [{ type: 'icon', uri: 'ccdefault:', name: 'main', ext: 'png' }] };
  return {
    'quorvel-editor-settings': JSON.stringify(settings),
    'character-card-editor-state': JSON.stringify({ cardData, version: settings.formatVersion, imageData: null, loadedCardId: null, savedAt: 1 }),
    'quorvel-bio-tab': 'builder',
    'quorvel-bio-builder': JSON.stringify({ themeId: 'dossier', sections: [{ id: 's1', title: 'One', body: 'Hi', images: [], divider: false, reveal: 'details' }] }),
  };
}

/**
 * The check boxes of the standard form with the settings panel open (Advanced expanded) and the
 * lorebook entry open, as `returningUser(theme, false)` finds them, by `data-testid`.
 */
export const FORM_CHECKBOXES = {
  unticked: ['toggle-janitor-mode', 'toggle-sticky-menu-bar', 'auto-grow-description', 'toggle-alternate-greetings', 'entry-case-sensitive'],
  ticked: ['toggle-allow-other-formats', 'entry-enabled'],
} as const;

/** The builder's check box in JanitorAI mode, unticked. */
export const BUILDER_CHECKBOX = 'section-divider-s1';

/** Every unticked box is Chromium's dark box; every ticked one shows its mark on a fill of its own. */
export function expectDarkCheckboxes(looks: Readonly<Record<string, { look: CheckboxLook; ticked: boolean }>>): void {
  for (const [id, { look, ticked }] of Object.entries(looks)) {
    if (ticked) {
      expect(channelDistance(look.fill, CHROMIUM_UNTICKED_FILL), `${id}: ticked fill ${look.fill}`).toBeGreaterThan(48);
      expect(look.markPixels, `${id}: the tick mark on ${look.fill}`).toBeGreaterThanOrEqual(8);
    } else {
      expect(channelDistance(look.fill, CHROMIUM_UNTICKED_FILL), `${id}: unticked fill ${look.fill}`).toBeLessThanOrEqual(6);
      expect(look.markPixels, `${id}: an unticked box shows no mark`).toBe(0);
    }
  }
}

/** The pixels of panel kept on every side of a check box in the pictures of its states. */
export const RING_MARGIN = 6;

/** One check box drawn at rest, focused from the keyboard and under the pointer, with its panel around. */
export interface CheckboxStates {
  readonly rest: Picture;
  readonly focused: Picture;
  readonly hovered: Picture;
}

/**
 * A box focused from the keyboard has a ring around it at least 2 px thick on every side, standing
 * out from the panel by at least 3 : 1; a box at rest has none. Under the pointer the box changes:
 * its edge (unticked) or its fill (ticked) takes another colour, at least two sides' worth of
 * pixels.
 */
export function expectFocusRingAndHover(states: Readonly<Record<string, CheckboxStates>>): void {
  for (const [id, { rest, focused, hovered }] of Object.entries(states)) {
    expect(ringThickness(rest, RING_MARGIN), `${id}: a ring at rest`).toBe(0);
    expect(ringThickness(focused, RING_MARGIN), `${id}: the focus ring`).toBeGreaterThanOrEqual(2);
    const size = rest.width - 2 * RING_MARGIN;
    expect(changedPixels(rest, hovered), `${id}: changed under the pointer`).toBeGreaterThanOrEqual(2 * size);
  }
}
