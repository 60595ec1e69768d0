// One walk through the editor that both end-to-end runners share: a V3 card typed into every
// section of the form in standard mode (where Personality is a plain text box, so every member is
// typed the same way), then "Export JSON", and the file checked member by member against what was
// typed. The Chromium runner drives it through playwright, the desktop one through WebKitWebDriver;
// each supplies a `CardFormDriver`.
import { expect } from 'vitest';
import { parseJson, stringifyJson } from '../web/model/json';
import { LONG_TEST_LIMIT_MS } from './limits';

/** An element, found the same way by playwright and by WebDriver. */
export type Target = { readonly css: string } | { readonly xpath: string };

export const byTestId = (testId: string): Target => ({ css: `[data-testid="${testId}"]` });
/** The text box inside a chip list (tags, sources, trigger keys). */
export const chipBox = (testId: string): Target => ({ css: `[data-testid="${testId}"] input` });
export const button = (label: string, within?: string): Target => ({
  xpath: `${within === undefined ? '' : `//*[@data-testid="${within}"]`}//button[normalize-space()="${label}"]`,
});

export interface CardFormDriver {
  /** Clicks the element as a user would (a checkbox toggles). */
  readonly click: (target: Target) => Promise<void>;
  /** Types text into a text box in place of what it holds (a new card has "1.0" as its version); "\n" is the Enter key. */
  readonly type: (target: Target, text: string) => Promise<void>;
  /** Presses Enter in the element, which has the focus. */
  readonly pressEnter: (target: Target) => Promise<void>;
  /** Picks the option with this value in a select box. */
  readonly choose: (target: Target, value: string) => Promise<void>;
  /** Sets a local date-time box to `YYYY-MM-DDTHH:MM`. */
  readonly setDateTime: (target: Target, value: string) => Promise<void>;
}

/**
 * The limit of a whole walk: it types a few hundred keys, each of which re-renders the form, and
 * on a loaded machine that alone can take minutes.
 */
export const FORM_WALK_LIMIT_MS = LONG_TEST_LIMIT_MS;

/** The local times typed into the two date boxes. */
export const TYPED_DATES = { creation_date: '2030-01-02T03:04', modification_date: '2031-11-12T13:14' } as const;

/** Their values in the card: seconds since the epoch, as the page's time zone reads the local times. */
export type CardDates = { readonly [K in keyof typeof TYPED_DATES]: number };

const TYPED = {
  name: 'Mira',
  nickname: 'Mi',
  description: 'A ranger from the north woods.',
  personality: 'Calm, watchful, dry humour.',
  scenario: 'A forest road at dusk.',
  firstMessage: 'Hello *traveller*.',
  alternateGreeting: 'Back again?',
  groupGreeting: 'Hello, all of you.',
  exampleMessages: '<START>\n{{user}}: Who are you?\n{{char}}: Mira.',
  systemPrompt: 'Stay in character. {{original}}',
  postHistory: 'Keep replies short.',
  creator: 'quorvel-tests',
  characterVersion: '2.1',
  tags: ['elf', 'ranger'],
  creatorNotes: 'Made through the form.',
  source: 'https://example.org/mira',
  assetName: 'happy',
  assetUri: 'embedded://happy.png',
  assetExt: 'WEBP',
  bookName: 'Northern lore',
  entryKeys: ['forest', '\\d{2,4}'],
  entryContent: 'The forest is older than the road.',
} as const;

/** Unlocks the other layouts and leaves JanitorAI mode in the settings panel, then picks V3. */
export async function chooseStandardV3(form: CardFormDriver): Promise<void> {
  await form.click(button('Settings'));
  await form.click(byTestId('toggle-janitor-mode'));
  await form.click(byTestId('advanced-toggle'));
  await form.click(byTestId('toggle-allow-other-formats'));
  await form.click(button('Settings'));
  await form.click(button('V3', 'format-selector-wide'));
}

/** Types the card into every section of the form. */
export async function fillCardForm(form: CardFormDriver): Promise<void> {
  const chips = async (testId: string, items: readonly string[]): Promise<void> => {
    for (const item of items) {
      await form.type(chipBox(testId), item);
      await form.pressEnter(chipBox(testId));
    }
  };

  // Character.
  await form.type(byTestId('character-name'), TYPED.name);
  await form.type(byTestId('character-nickname'), TYPED.nickname);
  await form.type(byTestId('character-description'), TYPED.description);
  await form.type(byTestId('character-personality'), TYPED.personality);
  await form.type(byTestId('character-scenario'), TYPED.scenario);

  // Messages: the first message, then "Multiple first messages" opens the empty Alt 1 tab.
  await form.type(byTestId('first-message-input'), TYPED.firstMessage);
  await form.click(byTestId('toggle-alternate-greetings'));
  await form.type(byTestId('first-message-input'), TYPED.alternateGreeting);
  await form.type(byTestId('example-messages'), TYPED.exampleMessages);
  await form.click(button('+ Add Group Greeting'));
  await form.type(byTestId('group-greeting'), TYPED.groupGreeting);

  // System prompts.
  await form.type(byTestId('system-prompt'), TYPED.systemPrompt);
  await form.type(byTestId('post-history-instructions'), TYPED.postHistory);

  // Metadata.
  await form.type(byTestId('creator'), TYPED.creator);
  await form.type(byTestId('character-version'), TYPED.characterVersion);
  await chips('tags', TYPED.tags);
  await chips('source', [TYPED.source]);
  await form.type(byTestId('creator-notes'), TYPED.creatorNotes);
  await form.setDateTime(byTestId('creation-date'), TYPED_DATES.creation_date);
  await form.setDateTime(byTestId('modification-date'), TYPED_DATES.modification_date);

  // Assets.
  await form.click(byTestId('add-asset'));
  await form.choose(byTestId('asset-type'), 'emotion');
  await form.type(byTestId('asset-name'), TYPED.assetName);
  await form.type(byTestId('asset-uri'), TYPED.assetUri);
  await form.type(byTestId('asset-ext'), TYPED.assetExt);

  // Lorebook: one entry; its second key is a regular expression holding ",", committed by
  // leaving the key box for the content.
  await form.click(byTestId('add-lorebook'));
  await form.type(byTestId('book-name'), TYPED.bookName);
  await form.click(byTestId('add-lorebook-entry'));
  await chips('entry-keys', [TYPED.entryKeys[0]]);
  await form.click(byTestId('entry-use-regex'));
  await form.type(chipBox('entry-keys'), TYPED.entryKeys[1]);
  await form.click(byTestId('entry-content'));
  await form.type(byTestId('entry-content'), TYPED.entryContent);
  await form.choose(byTestId('entry-position'), 'after_char');
}

/** The file "Export JSON" writes for the typed card, members in the order the V3 layout writes them. */
export function expectedCardFile(dates: CardDates): unknown {
  return {
    spec: 'chara_card_v3',
    spec_version: '3.0',
    data: {
      name: TYPED.name,
      description: TYPED.description,
      personality: TYPED.personality,
      scenario: TYPED.scenario,
      first_mes: TYPED.firstMessage,
      mes_example: TYPED.exampleMessages,
      creator_notes: TYPED.creatorNotes,
      system_prompt: TYPED.systemPrompt,
      post_history_instructions: TYPED.postHistory,
      alternate_greetings: [TYPED.alternateGreeting],
      tags: TYPED.tags,
      creator: TYPED.creator,
      character_version: TYPED.characterVersion,
      extensions: {},
      character_book: {
        extensions: {},
        entries: [
          {
            keys: TYPED.entryKeys,
            content: TYPED.entryContent,
            extensions: {},
            enabled: true,
            insertion_order: 1,
            id: 1,
            name: '',
            priority: 10,
            position: 'after_char',
            use_regex: true,
          },
        ],
        name: TYPED.bookName,
      },
      group_only_greetings: [TYPED.groupGreeting],
      assets: [{ type: 'emotion', uri: TYPED.assetUri, name: TYPED.assetName, ext: 'webp' }],
      nickname: TYPED.nickname,
      source: [TYPED.source],
      creation_date: dates.creation_date,
      modification_date: dates.modification_date,
    },
  };
}

/** Checks a value against the expected one member by member, each object's member order included. */
function expectSameMembers(actual: unknown, expected: unknown, path: string): void {
  if (Array.isArray(expected)) {
    expect(Array.isArray(actual), `${path} is a list`).toBe(true);
    const list = actual as unknown[];
    expect(list.length, `${path} length`).toBe(expected.length);
    expected.forEach((item, i) => expectSameMembers(list[i], item, `${path}[${i}]`));
  } else if (typeof expected === 'object' && expected !== null) {
    expect(typeof actual === 'object' && actual !== null && !Array.isArray(actual), `${path} is an object`).toBe(true);
    const object = actual as Record<string, unknown>;
    expect(Object.keys(object), `members of ${path}`).toEqual(Object.keys(expected));
    for (const [key, value] of Object.entries(expected)) expectSameMembers(object[key], value, `${path}.${key}`);
  } else {
    expect(actual, path).toBe(expected);
  }
}

/** Checks the exported file's text: the typed card member by member, then the file's two-space layout. */
export function expectExportedCard(text: string, dates: CardDates): void {
  const expected = expectedCardFile(dates);
  expectSameMembers(parseJson(text), expected, 'card');
  expect(text).toBe(stringifyJson(expected, 2));
}
