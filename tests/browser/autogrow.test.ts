// Auto-growing text boxes under real layout: heights as Chromium lays them out, the grow rule's
// timing (measured in the same task as the render, so before any paint), re-wrapping when the
// column changes width, and the observer settling.
import type { Page } from 'playwright-core';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import type { AutoGrowPage, mountAutoGrowPage } from './fixtures/autoGrowPage';
import { DEFAULT_SETTINGS, SETTINGS_STORAGE_KEY, type AutoGrowFlags, type Settings } from '../../web/settings/settings';
import { useBrowser } from './harness';
import { boxFitsItsText, pickFile, scrollAndWait, untilQuiet } from './editorPage';
import { importInPage } from './fixtures/pageModules';

const FIXTURE_URL = '/@fs' + fileURLToPath(new URL('./fixtures/autoGrowPage.tsx', import.meta.url));

// 16 px text on a 24 px line; 8 px padding top and bottom, 1 px borders.
const LINE = 24;
const PADDING = 16;
const BORDERS = 2;
const LINES = 'leading-6';

interface Measured {
  readonly height: number;
  readonly styleHeight: string;
  readonly overflowY: string;
  readonly resize: string;
  readonly autoGrow: string | null;
  /** The computed vertical overflow: "hidden" while growing, so no scroll bar can show. */
  readonly overflow: string;
  /** Pixels of the box's content (text and padding) that lie outside its visible area. */
  readonly unseen: number;
}

/** What the page's window heard of errors, from before its first script ran. */
interface PageErrors {
  __errors: string[];
}

type PageWindow = Window & {
  __modules: Record<string, { mountAutoGrowPage: typeof mountAutoGrowPage }>;
  __boxes: AutoGrowPage;
};

describe('auto-growing text boxes in Chromium', () => {
  const fx = useBrowser();

  async function boxesPage(boxes: Parameters<typeof mountAutoGrowPage>[1], width = 480): Promise<Page> {
    const page = await fx.newPage();
    await importInPage(page, FIXTURE_URL);
    await page.evaluate(
      ({ url, boxes, width }) => {
        const w = window as unknown as PageWindow;
        const container = document.createElement('div');
        container.id = 'column';
        container.style.width = `${width}px`;
        document.body.append(container);
        w.__boxes = w.__modules[url].mountAutoGrowPage(container, boxes);
      },
      { url: FIXTURE_URL, boxes, width },
    );
    return page;
  }

  /**
   * Runs a change on the page and measures the named boxes in the same task: React renders
   * synchronously and the grow rule runs in a layout effect, so what is read here is what the
   * next paint shows.
   */
  async function change(page: Page, action: string, arg: unknown, ids: readonly string[]): Promise<Measured[]> {
    return page.evaluate(
      ({ action, arg, ids }) => {
        const boxes = (window as unknown as PageWindow).__boxes;
        if (action === 'flags') boxes.setFlags(arg as Record<string, boolean>);
        if (action === 'value') boxes.setValue(ids[0], arg as string);
        if (action === 'rows') boxes.setRows(ids[0], arg as number);
        return ids.map((id) => {
          const box = boxes.box(id);
          const style = getComputedStyle(box);
          return {
            height: box.getBoundingClientRect().height,
            styleHeight: box.style.height,
            overflowY: box.style.overflowY,
            resize: style.resize,
            autoGrow: box.getAttribute('data-auto-grow'),
            overflow: style.overflowY,
            unseen: box.scrollHeight - box.clientHeight,
          };
        });
      },
      { action, arg, ids },
    );
  }

  const lines = (n: number): string => Array.from({ length: n }, (_, i) => `line ${i + 1}`).join('\n');

  it('a growing box with a short text is exactly rows lines plus its padding', async () => {
    const page = await boxesPage([{ testId: 'notes', field: 'creatorNotes', value: 'short', className: LINES }]);
    const [box] = await change(page, 'flags', { creatorNotes: true }, ['notes']);
    expect(box).toEqual({
      height: 4 * LINE + PADDING,
      styleHeight: '112px',
      overflowY: 'hidden',
      resize: 'none',
      autoGrow: 'true',
      overflow: 'hidden',
      unseen: 0,
    });
  });

  it.each([1, 4, 5, 9, 15])('with %i lines of text it shows every line without a scroll bar', async (n) => {
    const page = await boxesPage([{ testId: 'notes', field: 'creatorNotes', className: LINES }]);
    await change(page, 'flags', { creatorNotes: true }, ['notes']);
    const [box] = await change(page, 'value', lines(n), ['notes']);
    expect(box.height).toBe(Math.max(4, n) * LINE + PADDING);
    expect(box.overflow).toBe('hidden');
    // The box is sized to text plus padding and its borders are drawn inside that size, so at
    // most the 2 px of borders overlap the bottom padding; no text is ever hidden.
    expect(box.unseen).toBeLessThanOrEqual(BORDERS);
  });

  it('typing past the visible lines grows by whole lines; deleting shrinks back to the minimum', async () => {
    const page = await boxesPage([{ testId: 'notes', field: 'creatorNotes', className: LINES }]);
    await change(page, 'flags', { creatorNotes: true }, ['notes']);
    await page.click('[data-testid="notes"]');
    const heights: number[] = [];
    for (let i = 0; i < 6; i += 1) {
      await page.keyboard.type(`typed ${i}`);
      await page.keyboard.press('Enter');
      heights.push((await change(page, 'none', null, ['notes']))[0].height);
    }
    // i + 2 lines after the i-th Enter: the caret sits on a new empty line.
    expect(heights).toEqual([4, 4, 4, 5, 6, 7].map((n) => n * LINE + PADDING));
    expect(await page.$eval('[data-testid="notes"] + span', (el) => el.textContent)).toBe(
      String(6 * 'typed 0\n'.length),
    );

    await page.keyboard.press('ControlOrMeta+A');
    await page.keyboard.press('Delete');
    const [box] = await change(page, 'none', null, ['notes']);
    expect(box.height).toBe(4 * LINE + PADDING);
  });

  it('switching the flag off restores the rows height, the scroll bar and manual resizing', async () => {
    const page = await boxesPage([{ testId: 'notes', field: 'creatorNotes', value: lines(12), className: LINES }]);
    const [on] = await change(page, 'flags', { creatorNotes: true }, ['notes']);
    expect(on.height).toBe(12 * LINE + PADDING);
    const [off] = await change(page, 'flags', {}, ['notes']);
    expect(off).toMatchObject({ styleHeight: '', overflowY: '', resize: 'vertical', autoGrow: null });
    expect(off.height).toBe(4 * LINE + PADDING + BORDERS);
    expect(off.overflow).toBe('auto');
    expect(off.unseen).toBeGreaterThan(LINE);
  });

  it('changing rows moves the minimum', async () => {
    const page = await boxesPage([{ testId: 'notes', field: 'creatorNotes', className: LINES }]);
    await change(page, 'flags', { creatorNotes: true }, ['notes']);
    const [box] = await change(page, 'rows', 6, ['notes']);
    expect(box.height).toBe(6 * LINE + PADDING);
  });

  it('boxes sharing a key grow and stop growing together; others keep to their own key', async () => {
    const page = await boxesPage([
      { testId: 'entry-1', field: 'lorebookContent', value: lines(8), className: LINES },
      { testId: 'entry-2', field: 'lorebookContent', value: lines(10), className: LINES },
      { testId: 'notes', field: 'creatorNotes', value: lines(8), className: LINES },
      { testId: 'unkeyed', value: lines(8), className: LINES },
    ]);
    const ids = ['entry-1', 'entry-2', 'notes', 'unkeyed'];
    const on = await change(page, 'flags', { lorebookContent: true }, ids);
    expect(on.map((b) => b.autoGrow)).toEqual(['true', 'true', null, null]);
    expect(on.map((b) => b.height)).toEqual([8, 10, 4, 4].map((n, i) => n * LINE + PADDING + (i < 2 ? 0 : BORDERS)));

    const off = await change(page, 'flags', { creatorNotes: true }, ids);
    expect(off.map((b) => b.autoGrow)).toEqual([null, null, 'true', null]);
    expect(off.map((b) => b.height)).toEqual([4, 4, 8, 4].map((n, i) => n * LINE + PADDING + (i === 2 ? 0 : BORDERS)));
  });

  it('a box without a key never grows, whatever the flags say', async () => {
    const page = await boxesPage([{ testId: 'unkeyed', value: lines(9), className: LINES }]);
    const every = Object.fromEntries(
      ['description', 'personality', 'scenario', 'firstMessage', 'exampleMessages', 'systemPrompt',
        'postHistoryInstructions', 'creatorNotes', 'lorebookContent', 'bio'].map((k) => [k, true]),
    );
    const [box] = await change(page, 'flags', every, ['unkeyed']);
    expect(box).toMatchObject({ autoGrow: null, styleHeight: '', resize: 'vertical' });
  });

  it('a narrower column re-wraps the text and the box follows without a keystroke, then settles', async () => {
    const words = Array.from({ length: 60 }, (_, i) => `word${i}`).join(' ');
    const page = await boxesPage([{ testId: 'notes', field: 'creatorNotes', value: words, className: LINES }], 800);
    await page.evaluate(() => {
      const w = window as unknown as { __errors: string[] };
      w.__errors = [];
      window.addEventListener('error', (e) => w.__errors.push(e.message));
    });
    const [wide] = await change(page, 'flags', { creatorNotes: true }, ['notes']);

    const heightOf = () => page.$eval('[data-testid="notes"]', (el) => el.getBoundingClientRect().height);
    const contentFits = () => page.$eval('[data-testid="notes"]', boxFitsItsText);

    await page.$eval('#column', (el) => ((el as HTMLElement).style.width = '200px'));
    await page.waitForFunction((before) => {
      const el = document.querySelector('[data-testid="notes"]');
      return el !== null && el.getBoundingClientRect().height > before;
    }, wide.height);
    expect(await contentFits()).toBe(true);
    const narrow = await heightOf();
    expect((narrow - PADDING) % LINE).toBe(0);

    await page.$eval('#column', (el) => ((el as HTMLElement).style.width = '800px'));
    await page.waitForFunction((before) => {
      const el = document.querySelector('[data-testid="notes"]');
      return el !== null && el.getBoundingClientRect().height < before;
    }, narrow);
    expect(await heightOf()).toBe(wide.height);

    // Settled: over the next frames nothing writes to the box's style any more.
    const writes = await page.evaluate(async () => {
      const box = document.querySelector('[data-testid="notes"]') as HTMLElement;
      let count = 0;
      const watcher = new MutationObserver((records) => (count += records.length));
      watcher.observe(box, { attributes: true, attributeFilter: ['style'] });
      for (let i = 0; i < 10; i += 1) await new Promise((r) => requestAnimationFrame(r));
      watcher.disconnect();
      return count;
    });
    expect(writes).toBe(0);
    expect(await page.evaluate(() => (window as unknown as { __errors: string[] }).__errors)).toEqual([]);
  });
});

/**
 * The editor page with every auto-grow flag on: boxes that resize together (a window of another
 * width, another format, a card loaded) keep the reader where they were, and raise no error.
 */
describe('auto-growing boxes in the editor page', () => {
  const fx = useBrowser();

  interface Editor {
    readonly page: Page;
    /** The page's uncaught errors, as playwright hears them. */
    readonly errors: string[];
  }

  const EVERY_FLAG = Object.fromEntries(Object.keys(DEFAULT_SETTINGS.autoGrow).map((key) => [key, true])) as AutoGrowFlags;

  /**
   * The editor on the given settings, by default in V2 with every box growing and the menu bar
   * pinned, at 1280 × 900. An init script runs before the page's own scripts.
   */
  async function openEditor(
    settings: Partial<Settings> = { janitorMode: false, allowOtherFormats: true, formatVersion: 'v2', stickyMenuBar: true, autoGrow: EVERY_FLAG },
    init?: () => void,
  ): Promise<Editor> {
    const context = await fx.browser().newContext({
      viewport: { width: 1280, height: 900 },
      locale: 'en-US',
      permissions: ['clipboard-read', 'clipboard-write'],
    });
    const page = await context.newPage();
    const errors: string[] = [];
    page.on('pageerror', (e) => errors.push(e.message));
    // Before any of the page's scripts: an error raised while the page starts is heard too.
    await page.addInitScript(() => {
      window.addEventListener('error', (e) => (window as unknown as PageErrors).__errors.push(e.message));
      (window as unknown as PageErrors).__errors = [];
    });
    if (init) await page.addInitScript(init);
    await page.goto(fx.baseUrl() + '/__blank');
    await page.evaluate(
      ([key, value]) => {
        localStorage.clear();
        localStorage.setItem(key, value);
      },
      [SETTINGS_STORAGE_KEY, JSON.stringify({ ...DEFAULT_SETTINGS, ...settings })],
    );
    await page.goto(fx.baseUrl() + '/');
    await page.getByTestId('character-section').waitFor();
    await page.getByTestId('portrait-loading').waitFor({ state: 'detached' });
    return { page, errors };
  }

  /** Every error the page raised: those its window heard and those nobody caught. */
  async function pageErrors({ page, errors }: Editor): Promise<string[]> {
    return [...(await page.evaluate(() => (window as unknown as PageErrors).__errors)), ...errors];
  }

  const lines = (n: number, word = 'line'): string => Array.from({ length: n }, (_, i) => `${word} ${i + 1}`).join('\n');

  /** Pastes the text into the box through the clipboard, as the user does with Ctrl+V. */
  async function paste(page: Page, testId: string, text: string): Promise<void> {
    const box = page.getByTestId(testId);
    await box.click();
    await page.evaluate((t) => navigator.clipboard.writeText(t), text);
    await page.keyboard.press('ControlOrMeta+V');
    await expect.poll(() => box.inputValue()).toBe(text);
  }

  /** The boxes of the long texts pasted. */
  const LONG_BOXES = ['character-description', 'first-message-input'] as const;

  /**
   * Waits until the page is at rest: the long boxes fit their text, and over several frames in a
   * row neither the scroll position nor the page's height changes.
   */
  async function settled(page: Page): Promise<void> {
    await expect
      .poll(async () => {
        const fit = await Promise.all(LONG_BOXES.map((id) => page.getByTestId(id).evaluate(boxFitsItsText)));
        const still = await page.evaluate(async () => {
          const state = () => `${scrollY} ${document.documentElement.scrollHeight}`;
          const first = state();
          for (let i = 0; i < 5; i += 1) {
            await new Promise((r) => requestAnimationFrame(r));
            if (state() !== first) return false;
          }
          return true;
        });
        return fit.every(Boolean) && still;
      })
      .toBe(true);
  }

  /** How far the reader is from the end of the page, in pixels. */
  const fromEnd = (page: Page): Promise<number> =>
    page.evaluate(() => document.documentElement.scrollHeight - scrollY - innerHeight);

  /** Where the first message box's top is, relative to the window's top. */
  const firstMessageTop = (page: Page): Promise<number> =>
    page.getByTestId('first-message-input').evaluate((el) => el.getBoundingClientRect().top);

  /** A V2 card file whose description and first message are long, with other words. */
  const LONG_CARD = JSON.stringify({
    spec: 'chara_card_v2',
    spec_version: '2.0',
    data: { name: 'Long', description: lines(150, 'row'), personality: '', scenario: '', first_mes: lines(150, 'row'), mes_example: '' },
  });

  /** What resizes the boxes together, and how the test knows it has happened. */
  const CHANGES: readonly [string, (page: Page) => Promise<void>][] = [
    [
      'the window narrows from 1280 to 1000 px',
      (page) => page.setViewportSize({ width: 1000, height: 900 }),
    ],
    [
      'the format switches to V3',
      async (page) => {
        await page.getByRole('button', { name: 'V3', exact: true }).click();
        await page.getByTestId('character-nickname').waitFor();
      },
    ],
    [
      'a card is loaded',
      async (page) => {
        await pickFile(page, 'long.json', 'application/json', LONG_CARD);
        await expect.poll(() => page.getByTestId('character-description').inputValue()).toBe(lines(150, 'row'));
      },
    ],
  ];

  /** A page with 150 lines pasted into the description and into the first message. */
  async function longPage(): Promise<Editor> {
    const editor = await openEditor();
    for (const id of LONG_BOXES) await paste(editor.page, id, lines(150));
    // Out of the box, so the keys scroll the page.
    await editor.page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
    await settled(editor.page);
    return editor;
  }

  // A switch to V3 adds the assets section at the end, so there the end moves away from the reader.
  it.each(CHANGES.filter(([change]) => !change.includes('V3')))('at the end of the page, the reader stays at the end when %s', async (_change, act) => {
    const editor = await longPage();
    const { page } = editor;
    await scrollAndWait(page, () => page.keyboard.press('End'));
    expect(await fromEnd(page)).toBeLessThanOrEqual(1);
    expect(await page.evaluate(() => scrollY)).toBeGreaterThan(6000);

    await act(page);
    await settled(page);
    expect(await fromEnd(page)).toBeLessThanOrEqual(1);
    expect(await pageErrors(editor)).toEqual([]);
  });

  it.each(CHANGES)('reading the first message, the reader keeps reading it when %s', async (_change, act) => {
    const editor = await longPage();
    const { page } = editor;
    // Half way down the first message: its top 1,800 px above the window.
    const top = await firstMessageTop(page);
    await page.mouse.move(640, 450);
    await scrollAndWait(page, () => page.mouse.wheel(0, top + 1800));
    expect(await firstMessageTop(page)).toBe(-1800);

    await act(page);
    await settled(page);
    expect(Math.abs((await firstMessageTop(page)) + 1800)).toBeLessThanOrEqual(1);
    expect(await pageErrors(editor)).toEqual([]);
  });

  /** A V2 card file whose lorebook holds `count` entries of `extra` + 3 to `extra` + 11 lines. */
  const bookCard = (count: number, extra = 0): string => {
    const entries = Array.from({ length: count }, (_, i) => ({
      id: i + 1,
      keys: [`key ${i}`],
      content: lines(extra + 3 + (i % 9), `entry ${i} line`),
      enabled: true,
      insertion_order: i,
    }));
    return JSON.stringify({
      spec: 'chara_card_v2',
      spec_version: '2.0',
      data: { name: 'Book', description: '', personality: '', scenario: '', first_mes: '', mes_example: '', character_book: { entries } },
    });
  };

  /**
   * Imports a card whose lorebook holds `count` entries, opens the lorebook and waits until its
   * first entry has grown to its text.
   */
  async function openBook(page: Page, count: number): Promise<void> {
    await pickFile(page, 'book.json', 'application/json', bookCard(count));
    await expect.poll(() => page.getByTestId('lorebook-count').textContent()).toContain(String(count));
    await page.getByTestId('lorebook-header').click();
    const boxes = page.getByTestId('entry-content');
    await boxes.nth(count - 1).waitFor({ state: 'attached' });
    await expect.poll(() => boxes.nth(0).evaluate(boxFitsItsText)).toBe(true);
  }

  it('opening an imported lorebook and scrolling through it grows every entry and raises no error', async () => {
    const editor = await openEditor();
    const { page } = editor;
    await openBook(page, 40);
    const boxes = page.getByTestId('entry-content');

    // Down through the list by the wheel, each entry drawn as it comes near.
    await page.mouse.move(900, 450);
    for (let i = 0; i < 30 && (await fromEnd(page)) > 1; i += 1) {
      await page.mouse.wheel(0, 800);
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    }
    for (const i of [1, 20, 39]) {
      await boxes.nth(i).scrollIntoViewIfNeeded();
      await expect.poll(() => boxes.nth(i).evaluate(boxFitsItsText), { message: `entry ${i}` }).toBe(true);
    }
    expect(await pageErrors(editor)).toEqual([]);
  });

  /**
   * Runs before the page's scripts: counts the size observers' reports and the animation frames
   * asked for, in window.__work.
   */
  function countWork(): void {
    const work = { reports: 0, frames: 0 };
    (window as unknown as { __work: typeof work }).__work = work;
    const Observer = window.ResizeObserver;
    window.ResizeObserver = class extends Observer {
      constructor(report: ResizeObserverCallback) {
        super((entries, observer) => {
          work.reports += entries.length;
          report(entries, observer);
        });
      }
    };
    const frame = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = (callback) => {
      work.frames += 1;
      return frame(callback);
    };
  }

  /**
   * The size reports and animation frames the page asks for over two seconds, counted once the
   * page has settled (what the last step set going, such as boxes just scrolled into view growing,
   * has ended).
   */
  function workAtRest(page: Page): Promise<{ reports: number; frames: number }> {
    return page.evaluate(`(async () => {
      const work = window.__work;
      await (${untilQuiet.toString()})(() => work.reports + work.frames);
      work.reports = 0;
      work.frames = 0;
      await new Promise((r) => setTimeout(r, 2000));
      return { ...work };
    })()`);
  }

  const JANITOR_V1 = { janitorMode: true, allowOtherFormats: false, formatVersion: 'v1' } as const;

  it.each<[string, Partial<Settings>]>([
    ['the default settings with creator notes growing', { ...JANITOR_V1, autoGrow: { ...DEFAULT_SETTINGS.autoGrow, creatorNotes: true } }],
    ['every flag on in V1', { ...JANITOR_V1, autoGrow: EVERY_FLAG }],
  ])('at rest with %s, the page watches no size and asks for no frame', async (_case, settings) => {
    const editor = await openEditor(settings, countWork);
    expect(await workAtRest(editor.page)).toEqual({ reports: 0, frames: 0 });
    expect(await pageErrors(editor)).toEqual([]);
  });

  it('a lorebook opened and then hidden by a switch to V1 costs nothing at rest, and grows again when shown', async () => {
    const editor = await openEditor(
      { janitorMode: false, allowOtherFormats: true, formatVersion: 'v2', autoGrow: EVERY_FLAG },
      countWork,
    );
    const { page } = editor;
    await openBook(page, 40);
    await page.getByRole('button', { name: 'V1', exact: true }).click();
    await page.getByTestId('lorebook-section').waitFor({ state: 'hidden' });
    expect(await workAtRest(page)).toEqual({ reports: 0, frames: 0 });

    // A card whose entries are longer, loaded while they are hidden: shown again in V2, they are
    // drawn at the height of their new texts as they come into view.
    await pickFile(page, 'longer.json', 'application/json', bookCard(40, 6));
    const boxes = page.getByTestId('entry-content');
    await expect.poll(() => boxes.nth(0).inputValue()).toBe(lines(9, 'entry 0 line'));
    expect(await workAtRest(page)).toEqual({ reports: 0, frames: 0 });
    await page.getByRole('button', { name: 'V2', exact: true }).click();
    for (const i of [0, 1, 20, 39]) {
      await boxes.nth(i).scrollIntoViewIfNeeded();
      await expect.poll(() => boxes.nth(i).evaluate(boxFitsItsText), { message: `entry ${i}` }).toBe(true);
    }
    expect(await workAtRest(page)).toEqual({ reports: 0, frames: 0 });
    expect(await pageErrors(editor)).toEqual([]);
  });
});
