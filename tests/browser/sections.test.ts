// The card form in the real editor page in Chromium: the two-column rows of V3, Copy through the
// real clipboard, the preview's style rules, the date input, foreign stored values, and a V3
// card filled in through the form, checked member by member in the auto-saved working state.
import type { BrowserContext, Locator, Page } from 'playwright-core';
import { afterAll, describe, expect, it } from 'vitest';
import { DEFAULT_SETTINGS, SETTINGS_STORAGE_KEY } from '../../web/settings/settings';
import { useBrowser } from './harness';
import { boxFitsItsText } from './editorPage';
import { FORM_WALK_LIMIT_MS } from '../cardFormScenario';

const AUTOSAVE_KEY = 'character-card-editor-state';

describe('card form sections', () => {
  const fx = useBrowser();
  const contexts: BrowserContext[] = [];
  afterAll(async () => {
    await Promise.all(contexts.map((c) => c.close().catch(() => undefined)));
  });

  interface OpenOptions {
    readonly settings?: Record<string, unknown>;
    readonly stored?: string;
    readonly viewport?: { width: number; height: number };
    readonly clipboard?: boolean;
  }

  /** The editor with the given settings and stored working state, after the start-up restore. */
  async function openEditor(options: OpenOptions = {}): Promise<{ page: Page; errors: string[] }> {
    const context = await fx.browser().newContext({
      viewport: options.viewport ?? { width: 1280, height: 900 },
      locale: 'en-US',
      timezoneId: 'Europe/Berlin',
      permissions: options.clipboard ? ['clipboard-read', 'clipboard-write'] : [],
    });
    contexts.push(context);
    const page = await context.newPage();
    const errors: string[] = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto(fx.baseUrl() + '/__blank');
    await page.evaluate(
      ({ settingsKey, settings, autosaveKey, stored }) => {
        localStorage.clear();
        localStorage.setItem(settingsKey, JSON.stringify(settings));
        if (stored !== undefined) localStorage.setItem(autosaveKey, stored);
      },
      {
        settingsKey: SETTINGS_STORAGE_KEY,
        settings: { ...DEFAULT_SETTINGS, allowOtherFormats: true, formatVersion: 'v3', janitorMode: false, ...options.settings },
        autosaveKey: AUTOSAVE_KEY,
        stored: options.stored,
      },
    );
    await page.goto(fx.baseUrl() + '/');
    await page.getByTestId('character-section').waitFor();
    await page.getByTestId('portrait-loading').waitFor({ state: 'detached' });
    return { page, errors };
  }

  const storedCard = async (page: Page): Promise<Record<string, unknown>> =>
    page.evaluate((key) => JSON.parse(localStorage.getItem(key) ?? 'null').cardData, AUTOSAVE_KEY);

  /** Waits for the auto-save to hold a card that passes the check. */
  async function savedCard(page: Page, ready: (card: Record<string, unknown>) => boolean): Promise<Record<string, unknown>> {
    await expect.poll(async () => ready(await storedCard(page))).toBe(true);
    return storedCard(page);
  }

  describe('V3 rows in two columns from 40rem', () => {
    const ROWS: readonly [string, string][] = [
      ['character-name', 'character-nickname'],
      ['creator', 'character-version'],
      ['creation-date', 'modification-date'],
    ];
    it.each([
      [1280, true],
      [700, true],
      [600, false],
    ])('at %i px side by side: %s', async (width, sideBySide) => {
      const { page } = await openEditor({ viewport: { width, height: 900 } });
      for (const [left, right] of ROWS) {
        const a = (await page.getByTestId(left).boundingBox())!;
        const b = (await page.getByTestId(right).boundingBox())!;
        if (sideBySide) {
          expect(Math.abs(a.y - b.y), `${left} / ${right}`).toBeLessThan(1);
          expect(b.x).toBeGreaterThan(a.x + a.width);
        } else {
          expect(b.y, `${left} / ${right}`).toBeGreaterThan(a.y + a.height);
          expect(Math.abs(a.x - b.x)).toBeLessThan(1);
        }
      }
    });

    it('V2 gives the name the full width', async () => {
      const { page } = await openEditor({ settings: { formatVersion: 'v2' } });
      const name = (await page.getByTestId('character-name').boundingBox())!;
      const row = (await page.getByTestId('character-description').boundingBox())!;
      expect(Math.abs(name.width - row.width)).toBeLessThan(1);
      expect(await page.getByTestId('character-nickname').count()).toBe(0);
    });
  });

  describe('Copy', () => {
    /**
     * Records every label the Copy button shows from now on. "Copied!" stands for two seconds, which a
     * loaded machine can spend between a click and the next look at the button.
     */
    const recordLabels = (page: Page): Promise<() => Promise<string[]>> =>
      page
        .evaluate(() => {
          const button = document.querySelector('[data-testid="copy-first-message"]')!;
          const labels: string[] = [];
          (window as unknown as { __copyLabels: string[] }).__copyLabels = labels;
          new MutationObserver(() => {
            if (labels.at(-1) !== button.textContent) labels.push(button.textContent ?? '');
          }).observe(button, { subtree: true, childList: true, characterData: true });
        })
        .then(() => () => page.evaluate(() => (window as unknown as { __copyLabels: string[] }).__copyLabels));

    it('writes the selected message through the asynchronous clipboard', async () => {
      const stored = JSON.stringify({ cardData: { first_mes: 'Hello there', alternate_greetings: ['Second <b>greeting</b>'] } });
      const { page } = await openEditor({ clipboard: true, stored });
      await page.getByRole('tab', { name: 'Alt 1' }).click();
      // What reaches the asynchronous clipboard, noted as it is written: the browser's one
      // clipboard is shared with the other test files' pastes, and may hold theirs by the time it is read.
      await page.evaluate(() => {
        const write = navigator.clipboard.writeText.bind(navigator.clipboard);
        navigator.clipboard.writeText = (text: string) => {
          (window as unknown as { __written?: string }).__written = text;
          return write(text);
        };
      });
      const labels = await recordLabels(page);
      await page.getByTestId('copy-first-message').click();
      await expect.poll(() => page.evaluate(() => (window as unknown as { __written?: string }).__written)).toBe('Second <b>greeting</b>');
      await expect.poll(labels).toEqual(['Copied!', 'Copy']);
    });

    it('falls back to the copy command where the asynchronous clipboard is missing', async () => {
      const stored = JSON.stringify({ cardData: { first_mes: 'Fallback line one\nline two' } });
      const { page } = await openEditor({ clipboard: true, stored });
      await page.evaluate(() => Object.defineProperty(navigator, 'clipboard', { value: undefined, configurable: true }));
      // What the copy command copies: the selection of the field it was given. The browser's one
      // clipboard is shared with the other test files' pastes, so it is not read back here.
      await page.evaluate(() =>
        document.addEventListener('copy', () => {
          const field = document.querySelector<HTMLTextAreaElement>('body > textarea[readonly]');
          (window as unknown as { __copied?: string }).__copied = field?.value.slice(field.selectionStart, field.selectionEnd);
        }),
      );
      const labels = await recordLabels(page);
      await page.getByTestId('copy-first-message').click();
      await expect.poll(labels).toEqual(['Copied!', 'Copy']);
      expect(await page.evaluate(() => (window as unknown as { __copied?: string }).__copied)).toBe('Fallback line one\nline two');
      expect(await page.locator('textarea[readonly]').count()).toBe(0);
    });
  });

  it('styles the preview markup by its rules', async () => {
    const stored = JSON.stringify({
      cardData: { name: 'Ann', first_mes: '**b** *i* ~~d~~ `c`\n> quote\n- item\n```\npre\n```\n---' },
    });
    const { page } = await openEditor({ settings: { janitorMode: true }, stored });
    const style = (selector: string, properties: readonly string[], pseudo?: string) =>
      page.evaluate(
        ({ selector, properties, pseudo }) => {
          const element = document.querySelector(`[data-testid="preview-bubble"] ${selector}`);
          if (!element) return null;
          const computed = getComputedStyle(element, pseudo);
          return Object.fromEntries(properties.map((p) => [p, computed.getPropertyValue(p)]));
        },
        { selector, properties, pseudo },
      );
    expect(await style('strong', ['color', 'font-weight'])).toEqual({ color: 'rgb(243, 243, 243)', 'font-weight': '700' });
    expect(await style('em', ['color'])).toEqual({ color: 'rgb(200, 200, 208)' });
    expect(await style('del', ['color'])).toEqual({ color: 'rgb(136, 136, 136)' });
    expect(await style('.preview-code', ['font-family', 'color', 'border-top-left-radius'])).toEqual({
      'font-family': '"JetBrains Mono", "Fira Code", "Cascadia Code", monospace',
      color: 'rgb(196, 181, 253)',
      'border-top-left-radius': '3px',
    });
    expect(await style('.preview-quote', ['border-left-width', 'border-left-color', 'font-style', 'background-color'])).toEqual({
      'border-left-width': '3px',
      'border-left-color': 'rgb(139, 92, 246)',
      'font-style': 'italic',
      'background-color': 'rgba(139, 92, 246, 0.08)',
    });
    expect(await style('.preview-ul', ['list-style-type', 'padding-left'])).toMatchObject({ 'list-style-type': 'disc' });
    expect(await style('.preview-ul li', ['color'], '::marker')).toEqual({ color: 'rgb(167, 139, 250)' });
    expect(await style('.preview-pre', ['background-color', 'overflow-x'])).toEqual({
      'background-color': 'rgb(26, 26, 46)',
      'overflow-x': 'auto',
    });
    expect(await style('.preview-pre code', ['white-space', 'color'])).toEqual({ 'white-space': 'pre', color: 'rgb(184, 184, 200)' });
    expect(await style('.preview-hr', ['border-top-color', 'border-top-style'])).toEqual({
      'border-top-color': 'rgb(68, 68, 68)',
      'border-top-style': 'solid',
    });
  });

  describe('dates', () => {
    it('keep an untouched date, store a typed one to the minute, and refuse a fifth year digit', async () => {
      // 2024-03-09 14:05:42 in Berlin (UTC+1).
      const stored = JSON.stringify({ cardData: { name: 'D', creation_date: 1709989542, modification_date: 'soon' } });
      const { page } = await openEditor({ stored });
      const creation = page.getByTestId('creation-date');
      expect(await creation.inputValue()).toBe('2024-03-09T14:05');
      expect(await page.getByTestId('modification-date').inputValue()).toBe('');
      await page.getByTestId('character-name').fill('D2');
      let card = await savedCard(page, (c) => c.name === 'D2');
      expect(card.creation_date).toBe(1709989542);
      expect(card.modification_date).toBe('soon');

      // Type the hour and the minutes: the date stays, the seconds go.
      await creation.click({ position: { x: 12, y: 10 } });
      await page.keyboard.press('Tab');
      await page.keyboard.press('Tab');
      await page.keyboard.press('Tab');
      await page.keyboard.type('1');
      await page.keyboard.press('Tab');
      await page.keyboard.type('30');
      // Waits for the whole time: a slow machine may auto-save between the keys.
      await savedCard(page, (c) => c.creation_date === 1709987400);
      expect(await creation.inputValue()).toBe('2024-03-09T13:30');

      // A fifth year digit: the input's year 9999 limit keeps four digits, and no other time is stored.
      await creation.click({ position: { x: 12, y: 10 } });
      await page.keyboard.press('Tab');
      await page.keyboard.press('Tab');
      await page.keyboard.type('20245');
      expect(await creation.inputValue()).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d$/);
      await page.getByTestId('character-name').fill('D3');
      card = await savedCard(page, (c) => c.name === 'D3');
      expect(card.creation_date).toBe(await page.evaluate((text) => Math.floor(new Date(text).getTime() / 1000), await creation.inputValue()));
    });
  });

  it('leaves scan depth absent while its box holds "-" or "e", reads the number typed after "-", and empties a box left unfinished', async () => {
    const stored = JSON.stringify({ cardData: { character_book: { entries: [], scan_depth: 8, token_budget: 100 } } });
    const { page } = await openEditor({ stored });
    await page.getByTestId('lorebook-header').click();
    const depth = page.getByTestId('book-scan-depth');
    const budget = page.getByTestId('book-token-budget');
    const badInput = (box: typeof depth) => box.evaluate((e: HTMLInputElement) => e.validity.badInput);
    await depth.fill('');
    await depth.pressSequentially('-');
    let card = await savedCard(page, (c) => !('scan_depth' in (c.character_book as object)));
    expect(card.character_book).toEqual({ entries: [], token_budget: 100 });
    expect(await badInput(depth)).toBe(true);
    await depth.pressSequentially('5');
    card = await savedCard(page, (c) => 'scan_depth' in (c.character_book as object));
    expect(card.character_book).toEqual({ entries: [], token_budget: 100, scan_depth: -5 });

    await budget.fill('');
    await budget.pressSequentially('e');
    card = await savedCard(page, (c) => !('token_budget' in (c.character_book as object)));
    expect(card.character_book).toEqual({ entries: [], scan_depth: -5 });
    expect(await badInput(budget)).toBe(true);
    await page.keyboard.press('Tab');
    expect(await budget.inputValue()).toBe('');
    expect(await badInput(budget)).toBe(false);
  });

  it.each([
    ['entry-priority', 'priority'],
    ['entry-insertion-order', 'insertion_order'],
  ])('takes a negative number typed key by key into %s', async (testId, member) => {
    const stored = JSON.stringify({ cardData: { character_book: { entries: [{ id: 1, priority: 10, insertion_order: 3 }] } } });
    const { page } = await openEditor({ stored });
    await page.getByTestId('lorebook-header').click();
    const box = page.getByTestId(testId);
    await box.click();
    await box.press('ControlOrMeta+a');
    await box.pressSequentially('-5');
    const entryOf = (c: Record<string, unknown>) => (c.character_book as { entries: Record<string, unknown>[] }).entries[0]!;
    const card = await savedCard(page, (c) => entryOf(c)[member] === -5);
    expect(entryOf(card)[member]).toBe(-5);
    expect(await box.inputValue()).toBe('-5');
  });

  describe('number boxes cleared with Backspace', () => {
    const stored = JSON.stringify({
      cardData: { character_book: { entries: [{ id: 1, priority: 10, insertion_order: 3 }], scan_depth: 8, token_budget: 100 } },
    });
    type Book = { entries: Record<string, unknown>[] } & Record<string, unknown>;
    // The box, what it shows once left empty (0 stored, or the member removed), and its member.
    const NUMBER_BOXES: readonly [testId: string, left: string, read: (book: Book) => unknown][] = [
      ['entry-priority', '0', (b) => b.entries[0]!.priority],
      ['entry-insertion-order', '0', (b) => b.entries[0]!.insertion_order],
      ['book-scan-depth', '', (b) => b.scan_depth],
      ['book-token-budget', '', (b) => b.token_budget],
    ];

    /** Clicks at the end of the box's text and deletes it key by key, checking the box on the way. */
    async function backspaceAll(page: Page, testId: string): Promise<void> {
      const box = page.getByTestId(testId);
      await box.click();
      await page.keyboard.press('End');
      const digits = (await box.inputValue()).length;
      for (let i = 0; i < digits; i++) await page.keyboard.press('Backspace');
      expect(await box.inputValue()).toBe('');
    }

    it.each(NUMBER_BOXES)('%s: Backspace until empty, then "-5", stores -5', async (testId, _left, read) => {
      const { page } = await openEditor({ stored });
      await page.getByTestId('lorebook-header').click();
      await backspaceAll(page, testId);
      await page.keyboard.type('-5');
      const card = await savedCard(page, (c) => read(c.character_book as Book) === -5);
      expect(read(card.character_book as Book)).toBe(-5);
      expect(await page.getByTestId(testId).inputValue()).toBe('-5');
    });

    it.each(NUMBER_BOXES)('%s: Backspace until empty, then Tab, shows "%s" once left', async (testId, left, read) => {
      const { page } = await openEditor({ stored });
      await page.getByTestId('lorebook-header').click();
      await backspaceAll(page, testId);
      const emptied = left === '' ? undefined : 0;
      const card = await savedCard(page, (c) => read(c.character_book as Book) === emptied);
      // Stored, and still empty while the box has the focus.
      expect(read(card.character_book as Book)).toBe(emptied);
      expect(await page.getByTestId(testId).inputValue()).toBe('');
      await page.keyboard.press('Tab');
      expect(await page.getByTestId(testId).inputValue()).toBe(left);
    });
  });

  describe('undo and redo in a tag box the page emptied', () => {
    type Card = Record<string, unknown>;
    // A V2 card with one lorebook entry; each tag box with the list it fills.
    const stored = JSON.stringify({ cardData: { character_book: { entries: [{ id: 1, keys: [], content: '' }] } } });
    const BOXES: readonly [testId: string, list: (card: Card) => unknown][] = [
      ['tags', (c) => c.tags],
      ['entry-keys', (c) => (c.character_book as { entries: Card[] }).entries[0]!.keys],
    ];
    const keys = (undo: string, redo: string) => async (page: Page) => {
      await page.keyboard.press(undo);
      await page.keyboard.press(redo);
    };
    // How the steps are started: the keys, or a script running the commands (which Chromium starts
    // without a `beforeinput`).
    const STEPS: readonly [string, (page: Page) => Promise<void>][] = [
      ['Ctrl+Z, Ctrl+Shift+Z', keys('Control+z', 'Control+Shift+z')],
      ['Ctrl+Z, Ctrl+Y', keys('Control+z', 'Control+y')],
      ['execCommand undo, redo', (page) => page.evaluate(() => void (document.execCommand('undo'), document.execCommand('redo')))],
    ];

    const chips = (page: Page, testId: string) =>
      page.getByTestId(testId).getByTestId('tag-chip').evaluateAll((all) => all.map((chip) => chip.firstChild!.textContent));
    /** The V2 editor on the stored card, the lorebook open, and "ab" typed into the box and added with Enter. */
    async function openBox(testId: string): Promise<{ page: Page; input: Locator }> {
      const { page } = await openEditor({ stored, settings: { formatVersion: 'v2' } });
      await page.getByTestId('lorebook-header').click();
      const input = page.getByTestId(testId).getByRole('textbox');
      await input.click();
      await page.keyboard.type('ab');
      await page.keyboard.press('Enter');
      await expect.poll(() => chips(page, testId)).toEqual(['ab']);
      expect(await input.inputValue()).toBe('');
      return { page, input };
    }
    /** Leaves the box, then edits another field; answers the stored card once it holds that edit. */
    async function leave(page: Page, input: Locator): Promise<Card> {
      await input.blur();
      await page.getByTestId('creator').fill('left');
      return savedCard(page, (c) => c.creator === 'left');
    }

    it.each(BOXES.flatMap(([testId, list]) => STEPS.map(([how, steps]) => [testId, how, list, steps] as const)))(
      '%s: "ab", Enter, then %s adds no tag',
      async (testId, _how, list, steps) => {
        const { page, input } = await openBox(testId);
        await steps(page);
        expect(await input.inputValue()).toBe('');
        await page.keyboard.press('Enter');
        const card = await leave(page, input);
        expect(await chips(page, testId)).toEqual(['ab']);
        expect(await input.inputValue()).toBe('');
        expect(list(card)).toEqual(['ab']);
      },
    );

    it.each(BOXES)("%s: undo and redo of what is typed after the emptying take their steps", async (testId, list) => {
      const { page, input } = await openBox(testId);
      // Two typing steps: moving the caret ends the first.
      await page.keyboard.type('cd');
      await page.keyboard.press('ArrowLeft');
      await page.keyboard.press('ArrowRight');
      await page.keyboard.type('ef');
      // Undo goes no further back than the emptying; the redo that follows is the user's own.
      for (const [key, text] of [
        ['Control+z', 'cd'],
        ['Control+z', ''],
        ['Control+z', ''],
        ['Control+Shift+z', 'cd'],
        ['Control+y', 'cdef'],
        ['Control+Shift+z', 'cdef'],
      ] as const) {
        await page.keyboard.press(key);
        expect(await input.inputValue(), `after ${key}`).toBe(text);
      }
      await page.keyboard.press('Enter');
      const card = await leave(page, input);
      expect(list(card)).toEqual(['ab', 'cdef']);
    });
  });

  it('grows every content box of a long lorebook to its text, off-screen entries once scrolled to', async () => {
    const content = (i: number) => Array.from({ length: 3 + (i % 7) }, (_, n) => `entry ${i} line ${n}`).join('\n');
    const entries = Array.from({ length: 60 }, (_, i) => ({ id: i + 1, keys: [], content: content(i) }));
    const { page } = await openEditor({
      stored: JSON.stringify({ cardData: { character_book: { entries } } }),
      settings: { autoGrow: { ...DEFAULT_SETTINGS.autoGrow, lorebookContent: true } },
    });
    await page.getByTestId('lorebook-header').click();
    const boxes = page.getByTestId('entry-content');
    await boxes.nth(59).waitFor({ state: 'attached' });
    /** Whether the box is exactly as high as its text (at least 4 lines). */
    const fits = (i: number) => boxes.nth(i).evaluate(boxFitsItsText);
    for (const i of [0, 1, 30, 59]) {
      await boxes.nth(i).scrollIntoViewIfNeeded();
      await expect.poll(() => fits(i), { message: `entry ${i}` }).toBe(true);
    }
  });

  it('keeps the caret where the user types into an asset extension', async () => {
    const { page } = await openEditor();
    await page.getByTestId('add-asset').click();
    const ext = page.getByTestId('asset-ext');
    await ext.click();
    await ext.press('Home');
    await ext.press('ArrowRight');
    await ext.pressSequentially('XY');
    // The auto-save may also catch the box between the two keys on a slow machine.
    await savedCard(page, (c) => (c.assets as { ext: string }[])[0]?.ext === 'pxyng');
    expect(await ext.inputValue()).toBe('pxyng');
    expect(await ext.evaluate((e: HTMLInputElement) => e.selectionStart)).toBe(3);
  });

  it('opens a stored card of foreign shapes without stopping and keeps those values until edited', async () => {
    const stored =
      '{"cardData":{"name":7,"tags":"solo","character_book":"my notes","creation_date":"soon",' +
      '"modification_date":1e300,"assets":[{"type":"x_face","uri":"u","name":"n","ext":"PNG"}]}}';
    const { page, errors } = await openEditor({ stored });
    expect(await page.getByTestId('character-name').inputValue()).toBe('7');
    expect(await page.getByTestId('add-lorebook').count()).toBe(1);
    await page.getByTestId('creator').fill('someone');
    const card = await savedCard(page, (c) => c.creator === 'someone');
    expect(card.character_book).toBe('my notes');
    expect(card.creation_date).toBe('soon');
    expect(card.modification_date).toBe(1e300);
    expect((card.assets as { type: string }[])[0]!.type).toBe('x_face');
    expect(errors).toEqual([]);

    await page.reload();
    await page.getByTestId('character-section').waitFor();
    await page.getByTestId('lorebook-section').waitFor();
    expect(errors).toEqual([]);
  });

  it('fills a V3 card through the form, member by member', async () => {
    const { page, errors } = await openEditor();
    const fill = (testId: string, text: string) => page.getByTestId(testId).fill(text);
    const chip = async (testId: string, text: string) => {
      await page.getByTestId(testId).getByRole('textbox').fill(text);
      await page.getByTestId(testId).getByRole('textbox').press('Enter');
    };

    await fill('character-name', 'Mira');
    await fill('character-nickname', 'Mi');
    await fill('character-description', 'A ranger.');
    await fill('character-personality', 'Calm');
    await fill('character-scenario', 'Forest');
    await fill('first-message-input', 'Hello *traveller*');
    await page.getByTestId('toggle-alternate-greetings').check();
    await fill('first-message-input', 'Alt one');
    await page.getByTestId('add-alternate-greeting').click();
    await fill('first-message-input', 'Alt two');
    await fill('example-messages', '<START>\n{{char}}: Hi');
    await page.getByText('+ Add Group Greeting').click();
    await page.getByTestId('group-greeting').fill('Hello all');
    await fill('system-prompt', 'Sys {{original}}');
    await fill('post-history-instructions', 'PHI');
    await fill('creator', 'me');
    await fill('character-version', '2.1');
    await chip('tags', 'elf');
    await chip('tags', 'ranger');
    await chip('source', 'https://example.org/mira');
    await fill('creator-notes', 'Notes');
    await page.getByTestId('creation-date').fill('2030-01-02T03:04');

    await page.getByTestId('add-asset').click();
    await page.getByTestId('asset-type').selectOption('emotion');
    await fill('asset-name', 'happy');
    await fill('asset-uri', 'embedded://happy.png');
    await fill('asset-ext', 'WEBP');

    await page.getByTestId('add-lorebook').click();
    await fill('book-name', 'Lore');
    await fill('book-scan-depth', '5');
    await page.getByTestId('add-lorebook-entry').click();
    await chip('entry-keys', 'forest');
    await fill('entry-content', 'The forest is old.');
    await page.getByTestId('entry-use-regex').check();
    await page.getByTestId('entry-keys').getByRole('textbox').fill('\\d{2,4}');
    await page.getByTestId('entry-content').click(); // leaving the key input commits it
    await page.getByTestId('entry-position').selectOption('after_char');

    const card = await savedCard(page, (c) => {
      const book = c.character_book as { entries?: { position?: string }[] } | undefined;
      return book?.entries?.[0]?.position === 'after_char';
    });
    const entry = {
      keys: ['forest', '\\d{2,4}'],
      content: 'The forest is old.',
      extensions: {},
      enabled: true,
      insertion_order: 1,
      id: 1,
      name: '',
      priority: 10,
      position: 'after_char',
      use_regex: true,
    };
    const expected: Record<string, unknown> = {
      name: 'Mira',
      description: 'A ranger.',
      personality: 'Calm',
      scenario: 'Forest',
      first_mes: 'Hello *traveller*',
      mes_example: '<START>\n{{char}}: Hi',
      creator_notes: 'Notes',
      system_prompt: 'Sys {{original}}',
      post_history_instructions: 'PHI',
      alternate_greetings: ['Alt one', 'Alt two'],
      tags: ['elf', 'ranger'],
      creator: 'me',
      character_version: '2.1',
      extensions: {},
      assets: [{ type: 'emotion', uri: 'embedded://happy.png', name: 'happy', ext: 'webp' }],
      nickname: 'Mi',
      creator_notes_multilingual: {},
      source: ['https://example.org/mira'],
      group_only_greetings: ['Hello all'],
      creation_date: await page.evaluate(() => Math.floor(new Date(2030, 0, 2, 3, 4).getTime() / 1000)),
      character_book: {
        extensions: {},
        entries: [entry],
        name: 'Lore',
        scan_depth: 5,
      },
    };
    for (const [member, value] of Object.entries(expected)) expect(card[member], member).toEqual(value);
    expect(Object.keys(card)).toEqual(Object.keys(expected));
    const book = card.character_book as Record<string, unknown> & { entries: Record<string, unknown>[] };
    expect(Object.keys(book)).toEqual(['extensions', 'entries', 'name', 'scan_depth']);
    expect(Object.keys(book.entries[0]!)).toEqual(Object.keys(entry));
    expect(errors).toEqual([]);
  }, FORM_WALK_LIMIT_MS);
});
