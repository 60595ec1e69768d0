// Undo and redo with real keys on the editor page in Chromium. The page keeps each field's history
// of the user's own edits and takes every step itself: Ctrl+Z always reaches the older typing of
// the field with the focus, whatever the page did in between (a tag added, Clean up, a template,
// another card loaded), and never brings back text from before the page last wrote that field.
import type { BrowserContext, Frame, Page } from 'playwright-core';
import { afterAll, describe, expect, it } from 'vitest';
import { DEFAULT_SETTINGS, SETTINGS_STORAGE_KEY } from '../../web/settings/settings';
import { loadedPreviewFrame } from './fixtures/bioPreviewFrame';
import { AUTOSAVE_KEY, SAVED_CARDS_KEY } from './editorPage';
import { useBrowser } from './harness';

type Card = Record<string, unknown>;

describe('undo and redo on the editor page', () => {
  const fx = useBrowser();
  const contexts: BrowserContext[] = [];
  afterAll(async () => {
    await Promise.all(contexts.map((c) => c.close().catch(() => undefined)));
  });

  const saved = (id: string, cardData: Card): Card => ({ id, name: cardData.name, cardData, version: 'v2', imageData: null, savedAt: 1 });

  /** The editor on `card` (linked to the library's first card when `library` is given). */
  async function open(card: Card, options: { janitor?: boolean; library?: Card[] } = {}): Promise<Page> {
    const context = await fx.browser().newContext({ viewport: { width: 1280, height: 900 } });
    contexts.push(context);
    const page = await context.newPage();
    await page.goto(fx.baseUrl() + '/__blank');
    await page.evaluate((storage) => {
      localStorage.clear();
      for (const [key, value] of Object.entries(storage)) localStorage.setItem(key, value);
    }, {
      [SETTINGS_STORAGE_KEY]: JSON.stringify({ ...DEFAULT_SETTINGS, allowOtherFormats: true, formatVersion: 'v2', janitorMode: options.janitor ?? false }),
      [AUTOSAVE_KEY]: JSON.stringify({ cardData: card, version: 'v2', imageData: null, loadedCardId: options.library ? '1' : null, savedAt: 1 }),
      'quorvel-bio-view-mode': 'both',
      'quorvel-bio-tab': 'code',
      ...(options.library ? { [SAVED_CARDS_KEY]: JSON.stringify(options.library.map((c, i) => saved(String(i + 1), c))) } : {}),
    });
    await page.goto(fx.baseUrl() + '/');
    await page.getByTestId('character-section').waitFor();
    await page.getByTestId('portrait-loading').waitFor({ state: 'detached' });
    return page;
  }

  const storedCard = (page: Page): Promise<Card> =>
    page.evaluate((key) => JSON.parse(localStorage.getItem(key) ?? 'null')?.cardData ?? {}, AUTOSAVE_KEY);
  const value = (page: Page, testId: string): Promise<string> => page.getByTestId(testId).inputValue();
  /** Clicks a field and puts the caret at its end. */
  async function atEnd(page: Page, testId: string): Promise<void> {
    await page.getByTestId(testId).click();
    await page.keyboard.press('Control+End');
  }
  /** Types `first`, moves the caret away and back (which ends a run of typing), types `second`. */
  async function typeTwoRuns(page: Page, first: string, second: string): Promise<void> {
    await page.keyboard.type(first);
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.type(second);
  }
  /** Presses each chord in turn; answers what the field (or `read`) shows after each. */
  async function presses(page: Page, read: () => Promise<string>, chords: readonly string[]): Promise<string[]> {
    const seen: string[] = [];
    for (const chord of chords) {
      await page.keyboard.press(chord);
      seen.push(await read());
    }
    return seen;
  }
  /** Adds `tag` through a tag box: typed and Enter, then the chip is there. */
  async function addTag(page: Page, box: string, tag: string): Promise<void> {
    const input = page.getByTestId(box).getByRole('textbox');
    await input.click();
    await page.keyboard.type(tag);
    await page.keyboard.press('Enter');
    await expect.poll(() => page.getByTestId(box).getByTestId('tag-chip').allTextContents()).toContain(`${tag}×`);
  }

  describe('Ctrl+Z keeps reaching older typing after a tag or key is added', () => {
    it.each(['tags', 'entry-keys'])('in the description, after one added in %s', async (box) => {
      const page = await open({ name: 'Ann', description: 'Desc', character_book: { entries: [{ id: 1, keys: [], content: '' }] } });
      if (box === 'entry-keys') await page.getByTestId('lorebook-header').click();
      await atEnd(page, 'character-description');
      await page.keyboard.type('Vale');
      await addTag(page, box, 'ab');
      await atEnd(page, 'character-description');
      const read = () => value(page, 'character-description');
      expect(await presses(page, read, ['Control+z', 'Control+z', 'Control+Shift+z', 'Control+y', 'Control+z'])).toEqual([
        'Desc',
        'Desc',
        'DescVale',
        'DescVale',
        'Desc',
      ]);
      await expect.poll(async () => (await storedCard(page)).description).toBe('Desc');
      // The tag box itself: its typing from before the page emptied it never comes back.
      const input = page.getByTestId(box).getByRole('textbox');
      await input.click();
      expect(await presses(page, () => input.inputValue(), ['Control+z', 'Control+Shift+z', 'Control+y'])).toEqual(['', '', '']);
    });
  });

  describe('a step that changes no text spends no press and stops nothing', () => {
    it.each(['character-name', 'character-description'])('in %s', async (testId) => {
      const page = await open({ name: 'Ann', description: 'Ann' });
      await atEnd(page, testId);
      await page.keyboard.type('Mira');
      await page.keyboard.press('ArrowLeft');
      await page.keyboard.press('ArrowRight');
      await page.keyboard.type('x');
      await page.keyboard.press('Backspace');
      const read = () => value(page, testId);
      expect(await presses(page, read, ['Control+z', 'Control+z', 'Control+Shift+z', 'Control+Shift+z', 'Control+z'])).toEqual([
        'Ann',
        'Ann',
        'AnnMira',
        'AnnMira',
        'Ann',
      ]);
    });
  });

  describe('the bio preview', () => {
    const previewText = (page: Page): Promise<string> =>
      page.evaluate(() => document.querySelector<HTMLIFrameElement>('[data-testid="bio-preview"]')!.contentDocument!.body.innerHTML);
    const bio = (page: Page): Promise<string> => value(page, 'bio-input');
    /** Puts the caret at the end of the first paragraph of the preview. */
    async function inFirstParagraph(page: Page, frame: Frame): Promise<void> {
      await frame.click('p');
      await page.keyboard.press('End');
    }

    it('takes one run of typing per step, and the code box and the stored card follow', async () => {
      const page = await open({ name: 'Ann', personality: '<p>Start</p>' }, { janitor: true });
      const frame = await loadedPreviewFrame(page);
      await inFirstParagraph(page, frame);
      await typeTwoRuns(page, 'Mira', 'Vale');
      await expect.poll(() => bio(page)).toBe('<p>StartMiraVale</p>');
      expect(await presses(page, () => previewText(page), ['Control+z', 'Control+z', 'Control+z', 'Control+y', 'Control+Shift+z', 'Control+y'])).toEqual([
        '<p>StartMira</p>',
        '<p>Start</p>',
        '<p>Start</p>',
        '<p>StartMira</p>',
        '<p>StartMiraVale</p>',
        '<p>StartMiraVale</p>',
      ]);
      await page.keyboard.press('Control+z');
      // The caret stands where the text taken away was: a letter typed lands there.
      await page.keyboard.type('X');
      await expect.poll(() => bio(page)).toBe('<p>StartMiraX</p>');
      await expect.poll(async () => (await storedCard(page)).personality).toBe('<p>StartMiraX</p>');
      expect(await presses(page, () => previewText(page), ['Control+Shift+z', 'Control+z'])).toEqual(['<p>StartMiraX</p>', '<p>StartMira</p>']);
    });

    const SHARED = '<p>Shared intro line</p>';
    const ANN = `${SHARED}\n  <p>AnnOnly</p>`;
    const CLEANED = `${SHARED}\n<p>AnnOnly</p>`;
    const BOB_SHARING = `${SHARED}<p>BobOnly</p>`;
    const BOB_APART = '<p>Nothing alike</p><p>BobOnly</p>';
    /** What the page writes to the bio: Clean up, or another card loaded from the library. */
    const WRITES: readonly [string, string, (page: Page) => Promise<void>][] = [
      ['Clean up', CLEANED, (page) => page.getByTestId('clean-up-button').click()],
      ...[BOB_SHARING, BOB_APART].map((bob): [string, string, (page: Page) => Promise<void>] => [
        `another card${bob === BOB_SHARING ? ' that shares a paragraph' : ''} loaded`,
        bob,
        async (page) => {
          await page.getByTestId('saved-cards-toggle').click();
          await page.getByTestId('saved-card-2').click();
        },
      ]),
    ];

    it.each(WRITES)('a redo after %s brings back nothing typed before it', async (_how, after, write) => {
      const bob = after === CLEANED ? BOB_SHARING : after;
      const page = await open({ name: 'Ann', personality: ANN }, { janitor: true, library: [{ name: 'Ann', personality: ANN }, { name: 'Bob', personality: bob }] });
      const frame = await loadedPreviewFrame(page);
      await inFirstParagraph(page, frame);
      await page.keyboard.type('Pp');
      await expect.poll(() => bio(page)).toBe(ANN.replace('line', 'linePp'));
      await page.keyboard.press('Control+z');
      await expect.poll(() => bio(page)).toBe(ANN);
      await write(page);
      await expect.poll(() => bio(page)).toBe(after);
      await inFirstParagraph(page, frame);
      const read = () => previewText(page);
      expect(await presses(page, read, ['Control+Shift+z', 'Control+y', 'Control+z'])).toEqual([after, after, after]);
      await expect.poll(async () => (await storedCard(page)).personality).toBe(after);
      expect(await bio(page)).toBe(after);
      // The user's own steps since still undo and redo.
      await page.keyboard.type('R');
      const typed = after.replace(/<\/p>/, 'R</p>');
      await expect.poll(() => bio(page)).toBe(typed);
      expect(await presses(page, read, ['Control+z', 'Control+z', 'Control+y', 'Control+y'])).toEqual([after, after, typed, typed]);
      await expect.poll(async () => (await storedCard(page)).personality).toBe(typed);
    });
  });

  it('walks every field back to its start and forward to its end across tags, Clean up, a template and a card load', async () => {
    const bio = '<p>Hello</p>\n  <p>indented</p>';
    const ann = { name: 'Ann', description: 'Desc', personality: bio };
    const page = await open(ann, { janitor: true, library: [ann, { name: 'Bob', description: 'BobDesc', personality: '<p>Bob</p>' }] });
    const frame = await loadedPreviewFrame(page);
    await atEnd(page, 'character-name');
    await typeTwoRuns(page, 'Mi', 'ra');
    await atEnd(page, 'character-description');
    await page.keyboard.type('Vale');
    await addTag(page, 'tags', 'ab');
    await frame.click('p');
    await page.keyboard.press('End');
    await page.keyboard.type('W');
    await expect.poll(() => value(page, 'bio-input')).toBe('<p>HelloW</p>\n  <p>indented</p>');
    await page.getByTestId('clean-up-button').click();
    await expect.poll(() => value(page, 'bio-input')).toBe('<p>HelloW</p>\n<p>indented</p>');
    await atEnd(page, 'character-description');
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.type('X');

    const walkOf = async (testId: string, back: number, forward: number): Promise<string[]> => {
      await page.getByTestId(testId).click();
      const read = () => value(page, testId);
      return presses(page, read, [...Array<string>(back).fill('Control+z'), ...Array<string>(forward).fill('Control+y')]);
    };
    expect(await walkOf('character-name', 3, 3)).toEqual(['AnnMi', 'Ann', 'Ann', 'AnnMi', 'AnnMira', 'AnnMira']);
    expect(await walkOf('character-description', 3, 3)).toEqual(['DescVale', 'Desc', 'Desc', 'DescVale', 'DescValXe', 'DescValXe']);
    await expect.poll(() => storedCard(page)).toMatchObject({ name: 'AnnMira', description: 'DescValXe', tags: ['ab'], personality: '<p>HelloW</p>\n<p>indented</p>' });

    // A template replaces the bio: the preview's typing from before it is out of reach, the other fields' is not.
    page.once('dialog', (dialog) => void dialog.accept());
    await page.getByTestId('insert-template-button').click();
    await page.getByTestId('insert-starter-template').click();
    await expect.poll(() => value(page, 'bio-input')).not.toContain('HelloW');
    const template = await value(page, 'bio-input');
    await frame.click('body');
    expect(await presses(page, () => value(page, 'bio-input'), ['Control+z', 'Control+y'])).toEqual([template, template]);
    expect(await walkOf('character-name', 1, 1)).toEqual(['AnnMi', 'AnnMira']);

    // Another card: its fields start afresh, and what is typed in them undoes and redoes.
    await page.getByTestId('saved-cards-toggle').click();
    await page.getByTestId('saved-card-2').click();
    await expect.poll(() => value(page, 'character-name')).toBe('Bob');
    expect(await walkOf('character-name', 2, 2)).toEqual(['Bob', 'Bob', 'Bob', 'Bob']);
    await atEnd(page, 'character-description');
    await page.keyboard.type('Q');
    expect(await walkOf('character-description', 2, 2)).toEqual(['BobDesc', 'BobDesc', 'BobDescQ', 'BobDescQ']);
    await expect.poll(() => storedCard(page)).toMatchObject({ name: 'Bob', description: 'BobDescQ', personality: '<p>Bob</p>' });
  });
});
