// Undo and redo from the keyboard in the desktop window, typed with the X keyboard: the engine
// binds no key to them, the shell does. In a text field, a text area, the bio code box and the bio
// preview, each press of Ctrl+Z takes one step back and each press of Ctrl+Shift+Z or Ctrl+Y one
// step forward (with Caps Lock and Num Lock on too, and a key held down one step per press), and
// the stored card follows each step with nothing else of it changed. Outside editable content the
// keys change nothing and still reach the page. In a tag box that the page empties as it adds the
// tag, they never bring back the typing from before the emptying.
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { DEFAULT_SETTINGS, SETTINGS_STORAGE_KEY } from '../../web/settings/settings';
import { WAIT_LIMIT_MS } from '../limits';
import { tempDir, typeText, waitForTitled, windowTitle } from './shell';
import { reopenOn, useShellSessions } from './session';
import type { Session } from './webdriver';

const run = promisify(execFile);
const { open } = useShellSessions();

type Card = Record<string, unknown>;

/** Where the text is typed: how the caret gets to its end, and the text it shows. */
interface Place {
  readonly member: string;
  readonly focus: (session: Session) => Promise<void>;
  readonly text: string;
}

const PREVIEW = `document.querySelector('[data-testid="bio-preview"]').contentDocument`;
/** Puts the preview's caret after the text of its first paragraph. */
const CARET_AFTER_FIRST_PARAGRAPH = `const doc = ${PREVIEW};
  const range = doc.createRange();
  range.selectNodeContents(doc.querySelector('p'));
  range.collapse(false);
  doc.getSelection().removeAllRanges();
  doc.getSelection().addRange(range);`;

const field = (testId: string, member: string): Place => ({
  member,
  focus: async (session) => {
    await session.click(await session.find('css selector', `[data-testid="${testId}"]`));
    await keys('ctrl+End');
  },
  text: `document.querySelector('[data-testid="${testId}"]').value`,
});

const PLACES: [string, Place][] = [
  ['a text field', field('character-name', 'name')],
  ['a text area', field('character-description', 'description')],
  ['the bio code box', field('bio-input', 'personality')],
  [
    'the bio preview',
    {
      member: 'personality',
      focus: async (session) => {
        await session.click(await session.find('css selector', '[data-testid="bio-preview"]'));
        await session.execute(
          `const doc = ${PREVIEW};
           const range = doc.createRange();
           range.selectNodeContents(doc.body);
           range.collapse(false);
           doc.getSelection().removeAllRanges();
           doc.getSelection().addRange(range);`,
        );
      },
      text: `${PREVIEW}.body.innerHTML`,
    },
  ],
];

/** Presses keys in the window as they are: no modifier is cleared first (nor a lock turned off). */
async function keys(...chords: string[]): Promise<void> {
  const id = await waitForTitled(windowTitle);
  await run('xdotool', ['windowactivate', '--sync', id]).catch(() => run('xdotool', ['windowfocus', '--sync', id]));
  await run('xdotool', ['key', '--delay', '30', ...chords]);
}

/**
 * Notes the undo and redo steps the shell asks the page for: the page takes each before this
 * listener runs (its own listener comes first).
 */
async function countSteps(session: Session): Promise<void> {
  await session.execute(
    `window.__steps = 0;
     for (const type of ['quorvel-undo', 'quorvel-redo']) window.addEventListener(type, () => { window.__steps += 1; });`,
  );
}

/** Presses the chords, each an undo or a redo, and waits until the page has taken each step. */
async function steps(session: Session, ...chords: string[]): Promise<void> {
  const before = await session.execute<number>(`return window.__steps;`);
  await keys(...chords);
  await expect.poll(() => session.execute<number>(`return window.__steps;`)).toBe(before + chords.length);
}

/** Types `first`, moves the caret away and back (which ends the engine's typing step), types `second`. */
async function typeTwoSteps(first: string, second: string): Promise<void> {
  await typeText(first);
  await keys('Left', 'Right');
  await typeText(second);
}

describe('undo and redo keys in the desktop window', () => {
  let session: Session;
  beforeAll(async () => {
    session = await open(tempDir('undo'));
    // The page notes the chords it is handed (with the state of Caps Lock), and what the keypad's
    // 1 gives it: "1" with Num Lock on, else "End".
    await session.execute(
      `window.__chords = [];
       window.__keypad = [];
       const note = (event) => {
         if (/^[zy]$/i.test(event.key) && (event.ctrlKey || event.type === 'keyup'))
           window.__chords.push({ type: event.type, key: event.key, repeat: event.repeat,
             capsLock: event.getModifierState('CapsLock') });
         if (event.type === 'keydown' && event.code === 'Numpad1') window.__keypad.push(event.key);
       };
       window.addEventListener('keydown', note, true);
       window.addEventListener('keyup', note, true);`,
    );
  });
  afterAll(async () => {
    await session?.end();
  });

  const storedCard = (): Promise<Card | null> =>
    session.execute<Card | null>(
      `const text = localStorage.getItem('character-card-editor-state');
       return text === null ? null : JSON.parse(text).cardData;`,
    );
  const chords = (): Promise<{ type: string; key: string; repeat: boolean; capsLock: boolean }[]> =>
    session.execute(`return window.__chords.splice(0);`);
  /** The place shows `want`, and the stored card is `card` with `want` in the place's member. */
  async function expectStep(place: Place, card: Card, want: string): Promise<void> {
    await expect.poll(() => session.execute<string>(`return ${place.text};`)).toBe(want);
    await expect.poll(storedCard).toEqual({ ...card, [place.member]: want });
  }
  /** Puts the caret at the end of the place and types two undo steps; answers the three states. */
  async function twoSteps(place: Place): Promise<{ card: Card; steps: string[] }> {
    await place.focus(session);
    const start = await session.execute<string>(`return ${place.text};`);
    await expect.poll(async () => (await storedCard())?.[place.member]).toBe(start);
    const card = (await storedCard()) ?? {};
    const steps = [start, `${start}Mira`, `${start}MiraVale`];
    await typeTwoSteps('Mira', 'Vale');
    await expectStep(place, card, steps[2]!);
    await chords();
    return { card, steps };
  }

  /** From the typed text, the chords in turn, each with the step it leads to. */
  const PRESSES = [
    ['ctrl+z', 1],
    ['ctrl+z', 0],
    ['ctrl+shift+z', 1],
    ['ctrl+y', 2],
    ['ctrl+z', 1],
  ] as const;
  async function pressInTurn(place: Place, card: Card, steps: string[]): Promise<void> {
    for (const [chord, step] of PRESSES) {
      await keys(chord);
      await expectStep(place, card, steps[step]!);
    }
  }

  it.each(PLACES)('in %s, each press takes one step back or forward, and the stored card follows', async (_name, place) => {
    const { card, steps } = await twoSteps(place);
    await pressInTurn(place, card, steps);
  });

  it('takes the same steps with Caps Lock and Num Lock on', async () => {
    const place = PLACES[1]![1];
    const { card, steps } = await twoSteps(place);
    await session.execute(`document.activeElement.blur();`);
    await keys('Caps_Lock', 'Num_Lock', 'KP_1');
    try {
      await expect.poll(() => session.execute<string[]>(`return window.__keypad;`)).toEqual(['1']);
      await place.focus(session);
      await pressInTurn(place, card, steps);
    } finally {
      await keys('Caps_Lock', 'Num_Lock');
    }
    // The page saw each chord once, Caps Lock on: it makes the letter a capital.
    const presses = (await chords()).filter((c) => c.type === 'keydown');
    expect(presses.map((c) => [c.key, c.capsLock])).toEqual([
      ['Z', true],
      ['Z', true],
      ['z', true],
      ['Y', true],
      ['Z', true],
    ]);
  });

  it('takes one step for each press of a key held down', async () => {
    const place = PLACES[0]![1];
    await place.focus(session);
    const start = await session.execute<string>(`return ${place.text};`);
    await expect.poll(async () => (await storedCard())?.[place.member]).toBe(start);
    const card = (await storedCard()) ?? {};
    // Forty steps of one letter each.
    const letters = 'abcdefghij'.repeat(4);
    await run('xdotool', ['key', '--delay', '20', ...[...letters].flatMap((letter) => [letter, 'Left', 'Right'])]);
    await expectStep(place, card, start + letters);
    await chords();
    await run('xdotool', ['keydown', 'ctrl+z']);
    try {
      await expect
        .poll(() => session.execute<number>(`return window.__chords.filter((c) => c.type === 'keydown').length;`))
        .toBeGreaterThanOrEqual(6);
    } finally {
      // The letter first: a repeat after Ctrl alone was let go would type a z.
      await run('xdotool', ['keyup', 'z']);
      await run('xdotool', ['keyup', 'ctrl']);
    }
    await expect.poll(() => session.execute<boolean>(`return window.__chords.some((c) => c.type === 'keyup');`)).toBe(true);
    const presses = (await chords()).filter((c) => c.type === 'keydown');
    expect(presses.some((c) => c.repeat)).toBe(true);
    expect(presses.length).toBeLessThan(letters.length);
    await expectStep(place, card, start + letters.slice(0, letters.length - presses.length));
  });

  it.each([
    ['with nothing focused', `document.activeElement.blur();`],
    ['on a button', `document.querySelector('[data-testid="view-both"]').focus();`],
    [
      'in a read-only text box',
      `let box = document.getElementById('read-only-box');
       if (box === null) {
         box = Object.assign(document.createElement('input'), { id: 'read-only-box', readOnly: true, value: 'fixed' });
         document.body.append(box);
       }
       box.focus();`,
    ],
  ])('changes nothing %s, and the keys still reach the page', async (_name, moveFocus) => {
    const place = PLACES[0]![1];
    const { card, steps } = await twoSteps(place);
    /** Presses `presses` with the focus moved away, then types `letter` back in the field. */
    const outside = async (presses: string[], seen: string[], letter: string): Promise<void> => {
      await session.execute(`window.__chords = []; ${moveFocus}`);
      await keys(...presses);
      // The page is handed each press.
      await expect
        .poll(async () =>
          (await session.execute<{ type: string; key: string }[]>(`return window.__chords;`))
            .filter((c) => c.type === 'keydown')
            .map((c) => c.key),
        )
        .toEqual(seen);
      await place.focus(session);
      await typeText(letter);
    };
    // Undo outside: had it taken back any of the typing, the letter would follow less of it.
    await outside(['ctrl+z', 'ctrl+z'], ['z', 'z'], 'X');
    await expectStep(place, card, `${steps[2]}X`);
    // Redo outside, with a step there to redo: had it been redone, the letter would follow it.
    await keys('ctrl+z');
    await expectStep(place, card, steps[2]!);
    await outside(['ctrl+shift+z', 'ctrl+y'], ['Z', 'y'], 'Y');
    await expectStep(place, card, `${steps[2]}Y`);
  });
});

describe('undo and redo in the desktop window never bring back text the user moved on from', () => {
  let session: Session;
  beforeAll(async () => {
    session = await open(tempDir('redo'));
    // Counts the steps the shell asks the page for; the page takes each before this listener runs.
    await countSteps(session);
  });
  afterAll(async () => {
    await session?.end();
  });

  const text = (place: Place): Promise<string> => session.execute<string>(`return ${place.text};`);
  const storedCard = (): Promise<Card | null> =>
    session.execute<Card | null>(
      `const text = localStorage.getItem('character-card-editor-state');
       return text === null ? null : JSON.parse(text).cardData;`,
    );
  /** Presses a chord and waits until the page has taken the step it asks for. */
  const step = (chord: string): Promise<void> => steps(session, chord);

  /** Presses `chord` up to `most` times, until the place shows `until`; answers each text it showed. */
  async function pressUntil(place: Place, chord: string, until: string, most: number): Promise<string[]> {
    const seen: string[] = [];
    while (seen.length < most && seen.at(-1) !== until) {
      await step(chord);
      seen.push(await text(place));
    }
    return seen;
  }

  it.each(PLACES)('in %s, typing after an undo ends redo', async (_name, place) => {
    await place.focus(session);
    const start = await text(place);
    await expect.poll(async () => (await storedCard())?.[place.member]).toBe(start);
    const card = (await storedCard()) ?? {};
    const [mira, x] = [`${start}Mira`, `${start}MiraX`];
    await typeTwoSteps('Mira', 'Vale');
    await expect.poll(() => text(place)).toBe(`${start}MiraVale`);
    await step('ctrl+z');
    expect(await text(place)).toBe(mira);
    await typeText('X');
    await expect.poll(() => text(place)).toBe(x);
    // Redo has nothing left to bring back.
    for (const chord of ['ctrl+y', 'ctrl+shift+z', 'ctrl+y']) {
      await step(chord);
      expect(await text(place), chord).toBe(x);
    }
    await expect.poll(storedCard).toEqual({ ...card, [place.member]: x });
    // Undo and redo still walk the texts typed, and only those: back to the start and forward to
    // the letter typed after the undo (a step of text the field no longer holds does nothing).
    const back = await pressUntil(place, 'ctrl+z', start, 6);
    expect(back.at(-1)).toBe(start);
    expect(back.every((t) => [x, mira, start].includes(t)), back.join(' | ')).toBe(true);
    const forward = await pressUntil(place, 'ctrl+y', x, 6);
    expect(forward.at(-1)).toBe(x);
    expect(forward.every((t) => [start, mira, x].includes(t)), forward.join(' | ')).toBe(true);
    for (const chord of ['ctrl+y', 'ctrl+shift+z']) {
      await step(chord);
      expect(await text(place), chord).toBe(x);
    }
    await expect.poll(storedCard).toEqual({ ...card, [place.member]: x });
  });
});

describe('undo and redo in the desktop window never reach text the page has replaced since', () => {
  let session: Session;
  const SAVED = 'character-card-editor-saved-cards';
  const card = (name: string, bio: string): Card => ({ name, description: `${name} here`, personality: bio });
  const saved = (id: string, name: string, bio: string): Card => ({
    id,
    name,
    cardData: card(name, bio),
    version: 'v2',
    imageData: null,
    savedAt: 1,
  });
  const ANN_BIO = '<p>AnnBio</p>\n  <p>Second line of Ann</p>';
  const BOB_BIO = '<p>BobBio and a longer text of Bob</p>';

  beforeAll(async () => {
    session = await open(tempDir('replaced'));
  });
  afterAll(async () => {
    await session?.end();
  });

  /** Opens the editor on Ann, linked to her entry of a library that also holds Bob. */
  async function openAnn(): Promise<void> {
    await reopenOn(
      session,
      {
        [SAVED]: JSON.stringify([saved('1', 'Ann', ANN_BIO), saved('2', 'Bob', BOB_BIO)]),
        'character-card-editor-state': JSON.stringify({
          cardData: card('Ann', ANN_BIO),
          version: 'v2',
          imageData: null,
          loadedCardId: '1',
          savedAt: 1,
        }),
      },
      'Ann',
    );
    await countSteps(session);
  }
  const bio = (): Promise<string> => session.execute<string>(`return document.querySelector('[data-testid="bio-input"]').value;`);
  const storedBio = (): Promise<unknown> =>
    session.execute(`return JSON.parse(localStorage.getItem('character-card-editor-state')).cardData.personality;`);
  const libraryBio = (name: string): Promise<unknown> =>
    session.execute(
      `return JSON.parse(localStorage.getItem(arguments[0])).find((c) => c.name === arguments[1]).cardData.personality;`,
      SAVED,
      name,
    );
  const step = (chord: string): Promise<void> => steps(session, chord);
  /** Puts the caret after the first paragraph's text in the preview. */
  async function caretInPreview(): Promise<void> {
    await session.click(await session.find('css selector', '[data-testid="bio-preview"]'));
    await session.execute(CARET_AFTER_FIRST_PARAGRAPH);
  }
  /** Types "Pp" after Ann's first paragraph in the preview and undoes it. */
  async function typeAndUndoInAnn(): Promise<void> {
    await caretInPreview();
    await typeText('Pp');
    await expect.poll(bio).toContain('<p>AnnBioPp</p>');
    await step('ctrl+z');
    await expect.poll(bio).toBe(ANN_BIO);
  }
  async function loadBob(): Promise<void> {
    await session.click(await session.find('css selector', '[data-testid="saved-cards-toggle"]'));
    await session.click(await session.find('css selector', '[data-testid="saved-card-2"]'));
    await expect.poll(bio).toBe(BOB_BIO);
  }
  async function focusName(): Promise<void> {
    await session.click(await session.find('css selector', '[data-testid="character-name"]'));
  }

  it.each([
    ['in his preview', caretInPreview],
    ['in his name', focusName],
  ])('a redo after another card was loaded leaves that card alone, %s', async (_where, focus) => {
    await openAnn();
    await typeAndUndoInAnn();
    await loadBob();
    await focus();
    await step('ctrl+shift+z');
    await step('ctrl+y');
    // An edit of the user's own still takes, and Save writes Bob's entry as the form shows him.
    await focusName();
    await keys('End');
    await typeText('Q');
    await expect.poll(() => session.execute(`return JSON.parse(localStorage.getItem('character-card-editor-state')).cardData.name;`)).toBe('BobQ');
    await session.click(await session.find('css selector', '[data-testid="saved-cards-toggle"]'));
    await session.click(await session.find('css selector', '[data-testid="saved-cards-save"]'));
    await expect.poll(() => session.execute(`return JSON.parse(localStorage.getItem(arguments[0])).find((c) => c.id === '2').cardData.name;`, SAVED)).toBe('BobQ');
    expect(await bio()).toBe(BOB_BIO);
    expect(await session.execute(`return ${PREVIEW}.body.innerHTML;`)).toBe(BOB_BIO);
    expect(await storedBio()).toBe(BOB_BIO);
    expect(await libraryBio('Bob')).toBe(BOB_BIO);
    expect(await libraryBio('Ann')).toBe(ANN_BIO);
  });

  it('a redo after Clean up leaves the cleaned bio alone', async () => {
    await openAnn();
    await typeAndUndoInAnn();
    await session.click(await session.find('css selector', '[data-testid="clean-up-button"]'));
    const cleaned = '<p>AnnBio</p>\n<p>Second line of Ann</p>';
    await expect.poll(bio).toBe(cleaned);
    await caretInPreview();
    await step('ctrl+shift+z');
    await step('ctrl+y');
    await caretInPreview();
    await typeText('R');
    await expect.poll(bio).toBe('<p>AnnBioR</p>\n<p>Second line of Ann</p>');
    await expect.poll(storedBio).toBe('<p>AnnBioR</p>\n<p>Second line of Ann</p>');
  });

  it('an undo in the code box after it was brought to the preview takes back no step of its older text', async () => {
    await openAnn();
    await session.click(await session.find('css selector', '[data-testid="bio-input"]'));
    await keys('ctrl+End');
    await typeText('<i>k</i>');
    await expect.poll(storedBio).toBe(`${ANN_BIO}<i>k</i>`);
    await caretInPreview();
    await typeText('W');
    const withW = `<p>AnnBioW</p>\n  <p>Second line of Ann</p><i>k</i>`;
    await expect.poll(bio).toBe(withW);
    await session.click(await session.find('css selector', '[data-testid="bio-input"]'));
    // Undo is the field's own: the box was brought to the preview's text, so none of its older
    // typing is in reach, and the preview's letter is a step of the preview's.
    await step('ctrl+z');
    await step('ctrl+z');
    expect(await bio()).toBe(withW);
    await expect.poll(storedBio).toBe(withW);
    // What is typed in the box since undoes and redoes.
    await keys('ctrl+End');
    await typeText('Z');
    await expect.poll(bio).toBe(`${withW}Z`);
    await step('ctrl+z');
    expect(await bio()).toBe(withW);
    await step('ctrl+y');
    expect(await bio()).toBe(`${withW}Z`);
    await expect.poll(storedBio).toBe(`${withW}Z`);
  });
});

describe('undo and redo keys in a tag box the page emptied, in the desktop window', () => {
  let session: Session;
  beforeAll(async () => {
    session = await open(tempDir('tag-undo'));
  });
  afterAll(async () => {
    await session?.end();
  });

  // A V2 card with one lorebook entry; each tag box with the list it fills.
  const STORAGE = {
    [SETTINGS_STORAGE_KEY]: JSON.stringify({ ...DEFAULT_SETTINGS, allowOtherFormats: true, formatVersion: 'v2', janitorMode: false }),
    'character-card-editor-state': JSON.stringify({
      cardData: { name: 'Mira', character_book: { entries: [{ id: 1, keys: [], content: '' }] } },
    }),
  };
  const BOXES: [string, (card: Card) => unknown][] = [
    ['tags', (c) => c.tags],
    ['entry-keys', (c) => (c.character_book as { entries: Card[] }).entries[0]!.keys],
  ];
  const boxInput = (testId: string): string => `[data-testid="${testId}"] input`;
  const inputText = (testId: string): Promise<string> =>
    session.execute<string>(`return document.querySelector(arguments[0]).value;`, boxInput(testId));
  const chips = (testId: string): Promise<string[]> =>
    session.execute<string[]>(
      `return [...document.querySelectorAll(arguments[0])].map((chip) => chip.firstChild.textContent);`,
      `[data-testid="${testId}"] [data-testid="tag-chip"]`,
    );

  /** The editor afresh on the stored card, the lorebook open, and "ab" typed into the box and added with Enter. */
  async function openBox(testId: string): Promise<void> {
    await reopenOn(session, STORAGE, 'Mira');
    await session.click(await session.find('css selector', '[data-testid="lorebook-header"]'));
    // An entry off screen is not drawn: scroll the box to the middle of the view first.
    await session.run(
      `while (!document.querySelector(args[0])) await new Promise((r) => setTimeout(r, 20));
       document.querySelector(args[0]).scrollIntoView({ block: 'center' });
       await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));`,
      boxInput(testId),
    );
    await session.click(await session.find('css selector', boxInput(testId)));
    await countSteps(session);
    await typeText('ab');
    await keys('Return');
    await expect.poll(() => chips(testId)).toEqual(['ab']);
    expect(await inputText(testId)).toBe('');
  }

  /**
   * Presses Enter and Tab in the box, and waits for the focus to leave it: the keys before have
   * then been handled. Then types into the creator field; answers the stored card once it holds that.
   */
  async function leave(testId: string): Promise<Card> {
    await keys('Return', 'Tab');
    await session.run(
      `while (document.activeElement === document.querySelector(args[0])) await new Promise((r) => setTimeout(r, 20));`,
      boxInput(testId),
    );
    await session.click(await session.find('css selector', '[data-testid="creator"]'));
    await typeText('left');
    const stored = () =>
      session.execute<Card>(`return JSON.parse(localStorage.getItem('character-card-editor-state')).cardData;`);
    await expect.poll(async () => (await stored()).creator).toBe('left');
    return stored();
  }

  it.each(BOXES.flatMap(([testId, list]) => ['ctrl+shift+z', 'ctrl+y'].map((redo) => [testId, redo, list] as const)))(
    '%s: "ab", Enter, Ctrl+Z, %s adds no tag',
    async (testId, redo, list) => {
      await openBox(testId);
      await steps(session, 'ctrl+z', redo);
      expect(await inputText(testId)).toBe('');
      const card = await leave(testId);
      expect(await chips(testId)).toEqual(['ab']);
      expect(await inputText(testId)).toBe('');
      expect(list(card)).toEqual(['ab']);
    },
  );

  it.each(BOXES)('%s: undo and redo of what is typed after the emptying take their steps', async (testId, list) => {
    await openBox(testId);
    await typeTwoSteps('cd', 'ef');
    await expect.poll(() => inputText(testId)).toBe('cdef');
    // Undo goes no further back than the emptying; the redo that follows is the user's own.
    for (const [chord, text] of [
      ['ctrl+z', 'cd'],
      ['ctrl+z', ''],
      ['ctrl+z', ''],
      ['ctrl+z', ''],
      ['ctrl+shift+z', 'cd'],
      ['ctrl+y', 'cdef'],
      ['ctrl+y', 'cdef'],
    ] as const) {
      await steps(session, chord);
      expect(await inputText(testId), `after ${chord}`).toBe(text);
    }
    const card = await leave(testId);
    expect(list(card)).toEqual(['ab', 'cdef']);
  });
});

describe('undo in the desktop window never stops working', () => {
  let session: Session;
  const SAVED = 'character-card-editor-saved-cards';
  const BIO = '<p>Hello</p>\n  <p>indented</p>';
  const CLEANED = '<p>Hello</p>\n<p>indented</p>';
  const ANN: Card = { name: 'Ann', description: 'Desc', personality: BIO, character_book: { entries: [{ id: 1, keys: [], content: '' }] } };
  const BOB: Card = { name: 'Bob', description: 'BobDesc', personality: '<p>Bob</p>' };
  const STORAGE = {
    [SETTINGS_STORAGE_KEY]: JSON.stringify({ ...DEFAULT_SETTINGS, allowOtherFormats: true, formatVersion: 'v2', janitorMode: true }),
    [SAVED]: JSON.stringify(
      [ANN, BOB].map((cardData, i) => ({ id: String(i + 1), name: cardData.name, cardData, version: 'v2', imageData: null, savedAt: 1 })),
    ),
    'character-card-editor-state': JSON.stringify({ cardData: ANN, version: 'v2', imageData: null, loadedCardId: '1', savedAt: 1 }),
    'quorvel-bio-view-mode': 'both',
    'quorvel-bio-tab': 'code',
  };
  beforeAll(async () => {
    // The template's confirmation is answered yes.
    session = await open(tempDir('walls'), ['Ok']);
  });
  afterAll(async () => {
    await session?.end();
  });
  async function reopen(): Promise<void> {
    await reopenOn(session, STORAGE, 'Ann');
    await countSteps(session);
  }

  const value = (testId: string): Promise<string> =>
    session.execute<string>(`return document.querySelector('[data-testid="${testId}"]').value;`);
  const storedCard = (): Promise<Card> =>
    session.execute<Card>(`return JSON.parse(localStorage.getItem('character-card-editor-state')).cardData;`);
  /**
   * Clicks the element, scrolled to the middle of the view first (an entry off screen is not
   * drawn), once the driver finds it can take the click (a section just opened may not be laid out).
   */
  async function clickOn(selector: string): Promise<void> {
    for (let tries = 1; ; tries++) {
      // Bounded within the page too: the test then fails here, naming what never came.
      await session.run(
        `const until = Date.now() + args[1];
         while (!document.querySelector(args[0])) {
           if (Date.now() > until) throw new Error('no ' + args[0]);
           await new Promise((r) => setTimeout(r, 20));
         }
         document.querySelector(args[0]).scrollIntoView({ block: 'center' });
         await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));`,
        selector,
        WAIT_LIMIT_MS / 2,
      );
      try {
        await session.click(await session.find('css selector', selector));
        return;
      } catch (error) {
        if (tries === 50 || !String(error).includes('not interactable')) throw error;
      }
    }
  }
  /** Opens the lorebook: a click on its header that the page has not taken within a while is made again. */
  async function openLorebook(): Promise<void> {
    const expanded = (): Promise<string | null> =>
      session.execute(`return document.querySelector('[data-testid="lorebook-header"] [aria-expanded]')?.getAttribute('aria-expanded') ?? null;`);
    for (let tries = 1; (await expanded()) !== 'true'; tries++) {
      if (tries > 5) throw new Error('the lorebook did not open');
      await clickOn('[data-testid="lorebook-header"]');
      await expect.poll(expanded, { timeout: 10_000 }).toBe('true').catch(() => undefined);
    }
  }
  async function atEnd(testId: string): Promise<void> {
    await clickOn(`[data-testid="${testId}"]`);
    await keys('ctrl+End');
  }
  async function inPreview(): Promise<void> {
    await clickOn('[data-testid="bio-preview"]');
    await session.execute(CARET_AFTER_FIRST_PARAGRAPH);
  }
  /** Presses each chord, waiting until the page has taken its step; answers what `read` shows after each. */
  async function walk(read: () => Promise<string>, ...chords: string[]): Promise<string[]> {
    const seen: string[] = [];
    for (const chord of chords) {
      await steps(session, chord);
      seen.push(await read());
    }
    return seen;
  }

  it.each(['tags', 'entry-keys'])('Ctrl+Z in the description reaches its typing after a tag was added in %s', async (box) => {
    await reopen();
    if (box === 'entry-keys') await openLorebook();
    await atEnd('character-description');
    await typeText('Vale');
    await clickOn(`[data-testid="${box}"] input`);
    await typeText('ab');
    await keys('Return');
    await expect.poll(() => session.execute(`return document.querySelectorAll('[data-testid="${box}"] [data-testid="tag-chip"]').length;`)).toBe(1);
    await atEnd('character-description');
    const read = () => value('character-description');
    expect(await walk(read, 'ctrl+z', 'ctrl+z', 'ctrl+shift+z', 'ctrl+y', 'ctrl+z')).toEqual(['Desc', 'Desc', 'DescVale', 'DescVale', 'Desc']);
    await expect.poll(async () => (await storedCard()).description).toBe('Desc');
  });

  it('Ctrl+Z in the description reaches its typing after Clean up, and the preview undoes nothing from before it', async () => {
    await reopen();
    await atEnd('character-description');
    await typeText('Vale');
    await inPreview();
    await typeText('W');
    await expect.poll(() => value('bio-input')).toBe(BIO.replace('Hello', 'HelloW'));
    await clickOn('[data-testid="clean-up-button"]');
    const cleaned = CLEANED.replace('Hello', 'HelloW');
    await expect.poll(() => value('bio-input')).toBe(cleaned);
    await atEnd('character-description');
    expect(await walk(() => value('character-description'), 'ctrl+z', 'ctrl+z', 'ctrl+y')).toEqual(['Desc', 'Desc', 'DescVale']);
    await inPreview();
    expect(await walk(() => value('bio-input'), 'ctrl+z', 'ctrl+y')).toEqual([cleaned, cleaned]);
    await expect.poll(storedCard).toMatchObject({ description: 'DescVale', personality: cleaned });
  });

  const NOTHING_STEPS: [string, () => Promise<void>, () => Promise<string>, string][] = [
    ['the name', () => atEnd('character-name'), () => value('character-name'), 'Ann'],
    ['the description', () => atEnd('character-description'), () => value('character-description'), 'Desc'],
    ['the preview', inPreview, () => session.execute<string>(`return ${PREVIEW}.querySelector('p').textContent;`), 'Hello'],
  ];
  it.each(NOTHING_STEPS)('in %s, a step that changes no text stops nothing', async (_where, focus, read, start) => {
    await reopen();
    await focus();
    await typeText('Mira');
    await expect.poll(read).toBe(`${start}Mira`);
    await keys('Left', 'Right');
    // Each key once the one before it shows: on a loaded machine a key sent right after others
    // was seen to go missing in the window now and then.
    await typeText('x');
    await expect.poll(read).toBe(`${start}Mirax`);
    await keys('BackSpace');
    await expect.poll(read).toBe(`${start}Mira`);
    expect(await walk(read, 'ctrl+z', 'ctrl+z', 'ctrl+shift+z', 'ctrl+shift+z', 'ctrl+z')).toEqual([
      start,
      start,
      `${start}Mira`,
      `${start}Mira`,
      start,
    ]);
  });

  it('walks each field to its start and back to its end across a tag, a template and another card', async () => {
    await reopen();
    await atEnd('character-name');
    await typeText('Mi');
    await keys('Left', 'Right');
    await typeText('ra');
    await atEnd('character-description');
    await typeText('Vale');
    await clickOn('[data-testid="tags"] input');
    await typeText('ab');
    await keys('Return');
    await inPreview();
    await typeText('W');
    await expect.poll(() => value('bio-input')).toBe(BIO.replace('Hello', 'HelloW'));
    // A template replaces the bio.
    await clickOn('[data-testid="insert-template-button"]');
    await clickOn('[data-testid="insert-starter-template"]');
    await expect.poll(() => value('bio-input')).not.toContain('HelloW');
    const template = await value('bio-input');
    await atEnd('character-name');
    expect(await walk(() => value('character-name'), 'ctrl+z', 'ctrl+z', 'ctrl+z', 'ctrl+y', 'ctrl+y', 'ctrl+y')).toEqual([
      'AnnMi',
      'Ann',
      'Ann',
      'AnnMi',
      'AnnMira',
      'AnnMira',
    ]);
    await atEnd('character-description');
    expect(await walk(() => value('character-description'), 'ctrl+z', 'ctrl+z', 'ctrl+y', 'ctrl+y')).toEqual(['Desc', 'Desc', 'DescVale', 'DescVale']);
    await clickOn('[data-testid="bio-preview"]');
    expect(await walk(() => value('bio-input'), 'ctrl+z', 'ctrl+y')).toEqual([template, template]);
    await expect.poll(storedCard).toMatchObject({ name: 'AnnMira', description: 'DescVale', tags: ['ab'], personality: template });
    // Bob: his fields start afresh, and what is typed in them undoes and redoes.
    await clickOn('[data-testid="saved-cards-toggle"]');
    await clickOn('[data-testid="saved-card-2"]');
    await expect.poll(() => value('character-name')).toBe('Bob');
    await atEnd('character-name');
    expect(await walk(() => value('character-name'), 'ctrl+z', 'ctrl+y')).toEqual(['Bob', 'Bob']);
    await typeText('Q');
    expect(await walk(() => value('character-name'), 'ctrl+z', 'ctrl+z', 'ctrl+y', 'ctrl+y')).toEqual(['Bob', 'Bob', 'BobQ', 'BobQ']);
    await expect.poll(storedCard).toMatchObject({ name: 'BobQ', description: 'BobDesc', personality: '<p>Bob</p>' });
  });
});
