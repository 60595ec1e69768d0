// Pasting into the bio preview in the desktop window from programs that offer their text in the
// older X formats only (xclip, xterm and many X tools: UTF8_STRING, STRING, TEXT, or "text/plain"
// with UTF-8 bytes), by Ctrl+V, the context menu's Paste and a middle click (the primary
// selection): the text lands at the caret as plain text, and the bio and the stored card follow. A
// program that offers markup (as GTK programs and browsers do) still pastes its markup, text
// fields and the code box take the same texts, and no program loses its selection.
import { execFile, type ChildProcess } from 'node:child_process';
import { promisify } from 'node:util';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';

import { desktopTool, startOwner, tempDir, waitForTitled, windowTitle } from './shell';
import { useShellSessions } from './session';
import type { Session } from './webdriver';

const run = promisify(execFile);
const { open } = useShellSessions();

/** What is copied: a letter outside ASCII shows a reading in the wrong charset. */
const TEXT = 'Zoë Vale';
const START = '<p>edit</p>';

type Selection = 'clipboard' | 'primary';

/** The programs that own the selection while it is pasted, each started fresh for a paste. */
const owners = new Set<ChildProcess>();

/** xclip owning the selection with TEXT, as UTF8_STRING (its default) or as the given target. */
const xclip =
  (target?: string) =>
  (selection: Selection): Promise<unknown> =>
    startOwner(
      owners,
      'xclip',
      ['-quiet', '-selection', selection, ...(target === undefined ? [] : ['-t', target])],
      'Waiting for selection requests',
      TEXT,
    );

/**
 * A program owning the selection that answers only the targets it lists, each with its text;
 * `fillers` more targets of no use ahead of them make its list long. The reader gives what it
 * was asked for, each request a line "TARGET WINDOW".
 */
const offering =
  (targets: [string, string][], fillers = 0) =>
  async (selection: Selection): Promise<() => string> =>
    startOwner(
      owners,
      await desktopTool('clipboard-owner'),
      [...(fillers > 0 ? ['--filler', String(fillers), 'application/x-other'] : []), selection.toUpperCase(), ...targets.flat()],
      'owned',
    );

const OWNERS: [string, (selection: Selection) => Promise<unknown>, string][] = [
  ['xclip (UTF8_STRING)', xclip(), TEXT],
  ['xclip -t text/plain', xclip('text/plain'), TEXT],
  // as xterm: the toolkit's first ask, for text/plain;charset=utf-8, is refused
  ['a program that answers UTF8_STRING alone', offering([['UTF8_STRING', TEXT]]), TEXT],
  // as GTK programs do: markup, and text under every name
  [
    'a GTK program (text/html)',
    offering([
      ['text/html', `<b>${TEXT}</b>`],
      ['text/plain;charset=utf-8', TEXT],
      ['UTF8_STRING', TEXT],
    ]),
    `<b>${TEXT}</b>`,
  ],
];

async function windowId(): Promise<string> {
  return waitForTitled(windowTitle);
}

async function keys(...chords: string[]): Promise<void> {
  const id = await windowId();
  await run('xdotool', ['windowactivate', '--sync', id]).catch(() => run('xdotool', ['windowfocus', '--sync', id]));
  await run('xdotool', ['key', '--delay', '30', ...chords]);
}

/** Whether a popup menu of the window is shown. */
async function menuShown(): Promise<boolean> {
  const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--class', 'quorvel']).catch(() => ({ stdout: '' }));
  for (const id of stdout.split('\n').filter((line) => line.trim() !== '')) {
    const { stdout: type } = await run('xprop', ['-id', id, '_NET_WM_WINDOW_TYPE']).catch(() => ({ stdout: '' }));
    if (type.includes('_NET_WM_WINDOW_TYPE_POPUP_MENU')) return true;
  }
  return false;
}

describe('pasting text from every program in the desktop window', () => {
  let session: Session;
  beforeAll(async () => {
    session = await open(tempDir('paste'));
  });
  afterEach(() => {
    for (const owner of owners) owner.kill();
    owners.clear();
  });
  afterAll(async () => {
    await session?.end();
  });

  const bio = (): Promise<string> => session.execute(`return document.querySelector('[data-testid="bio-input"]').value;`);
  const storedBio = (): Promise<string | null> =>
    session.execute(
      `const text = localStorage.getItem('character-card-editor-state');
       return text === null ? null : JSON.parse(text).cardData.personality ?? null;`,
    );
  const previewBody = (): Promise<string | null> =>
    session.execute(`return document.querySelector('[data-testid="bio-preview"]').contentDocument?.body?.innerHTML ?? null;`);

  /**
   * Gives the bio START as a paste into the code box would (the preview shows a new bio once it is
   * not focused), and waits until all of the page holds it.
   */
  async function startFrom(): Promise<void> {
    await session.click(await session.find('css selector', '[data-testid="bio-input"]'));
    await session.execute(
      `const box = document.querySelector('[data-testid="bio-input"]');
       Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(box, arguments[0]);
       box.dispatchEvent(new Event('input', { bubbles: true }));`,
      START,
    );
    await expect.poll(previewBody).toBe(START);
    await expect.poll(storedBio).toBe(START);
  }

  /** Focuses the preview with the caret after "edit"; answers that place in the window. */
  async function caretAtEnd(): Promise<{ x: number; y: number }> {
    await session.click(await session.find('css selector', '[data-testid="bio-preview"]'));
    return session.execute(
      `const frame = document.querySelector('[data-testid="bio-preview"]');
       const doc = frame.contentDocument;
       const text = doc.querySelector('p').firstChild;
       const range = doc.createRange();
       range.setStart(text, text.length);
       doc.getSelection().removeAllRanges();
       doc.getSelection().addRange(range);
       const end = range.getBoundingClientRect();
       const box = frame.getBoundingClientRect();
       return { x: Math.round(box.left + frame.clientLeft + end.right + 4), y: Math.round(box.top + frame.clientTop + end.top + end.height / 2) };`,
    );
  }

  async function clickWith(button: 2 | 3, at: { x: number; y: number }): Promise<void> {
    await run('xdotool', ['mousemove', '--window', await windowId(), String(at.x), String(at.y), 'click', String(button)]);
  }

  const WAYS: [string, Selection, (at: { x: number; y: number }) => Promise<void>][] = [
    ['Ctrl+V', 'clipboard', () => keys('ctrl+v')],
    [
      "the context menu's Paste",
      'clipboard',
      async (at) => {
        await clickWith(3, at);
        await expect.poll(menuShown).toBe(true);
        await run('xdotool', ['key', 'p']); // the item's mnemonic, to the menu that holds the keyboard
        await expect.poll(menuShown).toBe(false);
      },
    ],
    ['a middle click', 'primary', (at) => clickWith(2, at)],
  ];

  const CASES = WAYS.flatMap(([way, selection, paste]) =>
    OWNERS.map(([owner, own, inserted]) => [way, owner, selection, paste, own, inserted] as const),
  );

  it.each(CASES)('%s into the preview pastes what %s offers at the caret', async (_way, _owner, selection, paste, own, inserted) => {
    await startFrom();
    const at = await caretAtEnd();
    await own(selection);
    await paste(at);
    const want = `<p>edit${inserted}</p>`;
    await expect.poll(previewBody).toBe(want);
    await expect.poll(bio).toBe(want);
    await expect.poll(storedBio).toBe(want);
    // The program still owns the selection: nothing took it.
    const { stdout } = await run('xclip', ['-o', '-selection', selection]);
    expect(stdout).toBe(TEXT);
  });

  it.each([
    ['the name', 'character-name', 'name'],
    ['the bio code box', 'bio-input', 'personality'],
  ])('Ctrl+V into %s takes the same texts', async (_name, testId, member) => {
    // As before, but for xclip -t text/plain: the toolkit read its UTF-8 bytes as Latin-1.
    for (const [owner, own] of OWNERS.filter(([, , inserted]) => inserted === TEXT)) {
      await session.execute(
        `const box = document.querySelector('[data-testid="' + arguments[0] + '"]');
         const proto = box instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
         Object.getOwnPropertyDescriptor(proto, 'value').set.call(box, 'Mira');
         box.dispatchEvent(new Event('input', { bubbles: true }));`,
        testId,
      );
      await session.click(await session.find('css selector', `[data-testid="${testId}"]`));
      await keys('ctrl+End');
      await own('clipboard');
      await keys('ctrl+v');
      const value = `document.querySelector('[data-testid="${testId}"]').value`;
      await expect.poll(() => session.execute(`return ${value};`), { message: owner }).toBe(`Mira${TEXT}`);
      await expect
        .poll(() =>
          session.execute(
            `return JSON.parse(localStorage.getItem('character-card-editor-state')).cardData[arguments[0]];`,
            member,
          ),
        )
        .toBe(`Mira${TEXT}`);
    }
  });

  it('Ctrl+V into the preview pastes from a program that lists 200 000 targets, its text last', async () => {
    // The shell reads the list 8192 targets at a time, by atom ids: the text name is in the last read.
    await startFrom();
    await caretAtEnd();
    await offering([['UTF8_STRING', TEXT]], 200_000)('clipboard');
    await keys('ctrl+v');
    const want = `<p>edit${TEXT}</p>`;
    await expect.poll(previewBody).toBe(want);
    await expect.poll(storedBio).toBe(want);
  });

  /** How xprop shows GDK_SELECTION holding `value`: the name of an atom, or the bytes of a text. */
  const shown = (type: string, value: string): string =>
    type === 'ATOM'
      ? `GDK_SELECTION(ATOM) = ${value}`
      : `GDK_SELECTION(${type}) = ${[...Buffer.from(value)].map((byte) => `0x${byte.toString(16)}`).join(', ')}`;

  it.each([
    // as the answers the shell changes: a list of targets, and UTF-8 text sent as text/plain
    ["another program's window", 'new', 'CLIPBOARD', 'TARGETS', 'ATOM', 'UTF8_STRING'],
    ["another program's window", 'new', 'PRIMARY', 'text/plain;charset=utf-8', 'text/plain', TEXT],
    ['the window the toolkit asks from, while it waits for nothing', 'shell', 'CLIPBOARD', 'TARGETS', 'ATOM', 'UTF8_STRING'],
  ])(
    'a selection notice the shell never asked for, naming %s, changes nothing there (%s %s %s)',
    async (_whose, requestor, selection, target, type, value) => {
      // A paste first: the shell's requests are answered, and the owner names the window they come from.
      await startFrom();
      await caretAtEnd();
      const asked = await offering([['UTF8_STRING', TEXT]])('clipboard');
      await keys('ctrl+v');
      await expect.poll(previewBody).toBe(`<p>edit${TEXT}</p>`);
      const toolkitWindow = /^TARGETS (0x[0-9a-f]+)$/m.exec(asked())?.[1];
      expect(toolkitWindow).toBeDefined();

      const notice = await startOwner(
        owners,
        await desktopTool('selection-notice'),
        [await windowId(), requestor === 'shell' ? toolkitWindow! : 'new', selection, target, 'GDK_SELECTION', type, value],
        '0x',
      );
      const window = notice().trim();
      // The shell takes its events in turn: once a key pressed after the notice shows, it went by.
      await keys('x');
      await expect.poll(previewBody).toBe(`<p>edit${TEXT}x</p>`);
      const { stdout } = await run('xprop', ['-id', window, 'GDK_SELECTION']);
      expect(stdout.trim()).toBe(shown(type, value));
      await run('xprop', ['-id', window, '-remove', 'GDK_SELECTION']);
    },
  );
});
