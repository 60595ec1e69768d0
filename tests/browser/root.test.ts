// The editor root in a real Chromium: start-up restore, the auto-save timing, a full local storage,
// the pinned menu bar and the two-column layout. The page is the real editor from the Vite dev
// server, so React runs in development mode under StrictMode (effects run twice at mount).
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { DEFAULT_SETTINGS, SETTINGS_STORAGE_KEY as SETTINGS_KEY } from '../../web/settings/settings';
import { AUTOSAVE_KEY, emptyFiller, fillLocalStorage, PNG_1X1 } from './editorPage';
import { useBrowser } from './harness';
import { LONG_TEST_LIMIT_MS } from '../limits';

const T0 = Date.UTC(2031, 4, 6, 9, 30, 0);

interface StartOptions {
  readonly storage?: Readonly<Record<string, string>>;
  /** Fill local storage to its quota before the editor starts. */
  readonly fillStorage?: boolean;
  readonly viewport?: { readonly width: number; readonly height: number };
}

describe('editor root', () => {
  const fx = useBrowser();

  /**
   * Opens the editor with the given storage under a paused fake clock at T0. Every write of the
   * working state is recorded with the clock's time in window.__autosaveWrites, every read in
   * window.__autosaveReads.
   */
  async function startEditor(options: StartOptions = {}): Promise<Page> {
    const page = await fx.newPage();
    if (options.viewport) await page.setViewportSize(options.viewport);
    await page.evaluate((storage) => {
      localStorage.clear();
      for (const [key, value] of Object.entries(storage)) localStorage.setItem(key, value);
    }, options.storage ?? {});
    if (options.fillStorage) await fillLocalStorage(page);
    await page.addInitScript((key) => {
      const writes: { at: number; value: string }[] = [];
      (window as unknown as { __autosaveWrites: typeof writes }).__autosaveWrites = writes;
      const reads: number[] = [];
      (window as unknown as { __autosaveReads: typeof reads }).__autosaveReads = reads;
      const getItem = Storage.prototype.getItem;
      Storage.prototype.getItem = function (this: Storage, k: string): string | null {
        if (k === key) reads.push(Date.now());
        return getItem.call(this, k);
      };
      const setItem = Storage.prototype.setItem;
      Storage.prototype.setItem = function (this: Storage, k: string, v: string): void {
        setItem.call(this, k, v); // a refused write throws before it is recorded
        if (k === key) writes.push({ at: Date.now(), value: v });
      };
    }, AUTOSAVE_KEY);
    // The installed clock runs until it is paused; start it an hour early so that pausing at T0
    // is always a step forward, however slowly a loaded machine gets from one call to the next.
    await page.clock.install({ time: T0 - 3_600_000 });
    await page.clock.pauseAt(T0);
    await page.goto(fx.baseUrl() + '/');
    await page.getByTestId('editor-root').waitFor();
    await page.getByTestId('portrait-loading').waitFor({ state: 'detached' });
    // Start-up ends with a portrait in place. A card without one gets the placeholder a moment
    // after the restore, and that change starts the auto-save delay again; were the clock run
    // before it lands, the delay would restart at the clock's new time and end after the run.
    await page.getByAltText('Character card').waitFor();
    return page;
  }

  const writes = (page: Page): Promise<{ at: number; value: string }[]> =>
    page.evaluate(() => (window as unknown as { __autosaveWrites: { at: number; value: string }[] }).__autosaveWrites);

  const timeText = (page: Page, at: number): Promise<string> =>
    page.evaluate((t) => new Date(t).toLocaleTimeString(), at);

  it('restores a stored card once and writes it back once, 500 ms after start-up', async () => {
    // Member order as found (an integer-like name after another) must survive the round trip.
    const cardText =
      '{"name":"Mira","description":"d","personality":"","scenario":"","first_mes":"Hello","mes_example":"",' +
      '"creator_notes":"","system_prompt":"","post_history_instructions":"","alternate_greetings":["Hi"],' +
      '"tags":["elf"],"creator":"","character_version":"1.0","extensions":{"b":1,"2":2},"assets":[],' +
      '"nickname":"","creator_notes_multilingual":{},"source":[],"group_only_greetings":[],' +
      '"character_book":{"extensions":{},"entries":[]}}';
    const stored =
      `{"cardData":${cardText},"version":"v3","imageData":"${PNG_1X1}",` +
      `"loadedCardId":"1700000000000","savedAt":${T0 - 86_400_000}}`;
    const page = await startEditor({
      storage: {
        [AUTOSAVE_KEY]: stored,
        [SETTINGS_KEY]: JSON.stringify({ ...DEFAULT_SETTINGS, allowOtherFormats: true, formatVersion: 'v2' }),
      },
    });

    await expect.poll(() => page.getByTestId('status-message').allTextContents()).toEqual(['Restored from auto-save']);
    // Read once, although StrictMode runs the start-up effect twice.
    expect(await page.evaluate(() => (window as unknown as { __autosaveReads: number[] }).__autosaveReads)).toHaveLength(1);
    // The settings decide the layout, not the record's "v3".
    expect(await page.getByTestId('editing-layout').textContent()).toBe('V2');
    expect(await page.getByTestId('autosave-time').textContent()).toBe(
      `Auto-saved ${await timeText(page, T0 - 86_400_000)}`,
    );
    expect(await page.getByAltText('Character card').getAttribute('src')).toBe(PNG_1X1);

    await page.clock.runFor(499);
    expect(await writes(page)).toEqual([]);
    await page.clock.runFor(1);
    const written = await writes(page);
    expect(written).toHaveLength(1);
    expect(written[0].value).toBe(
      `{"cardData":${cardText},"version":"v2","imageData":"${PNG_1X1}",` +
        `"loadedCardId":"1700000000000","savedAt":${written[0].at}}`,
    );
    await expect
      .poll(() => page.getByTestId('autosave-time').textContent())
      .toBe(`Auto-saved ${await timeText(page, written[0].at)}`);

    // 3 s after the restore the status goes; nothing more is written meanwhile.
    await page.clock.runFor(2499);
    expect(await page.getByTestId('status-message').count()).toBe(1);
    await page.clock.runFor(1);
    await expect.poll(() => page.getByTestId('status-message').count()).toBe(0);
    expect(await writes(page)).toHaveLength(1);
  });

  it('starts empty storage with an empty V1 card, no message, and one write', async () => {
    const page = await startEditor();
    expect(await page.getByTestId('editing-layout').textContent()).toBe('V1');
    expect(await page.getByTestId('autosave-time').count()).toBe(0);
    // The portrait panel draws the placeholder portrait; it is written with the empty card.
    const placeholder = await page.getByAltText('Character card').getAttribute('src');
    expect(placeholder).toMatch(/^data:image\/png;base64,/);
    await page.clock.runFor(500);
    const written = await writes(page);
    expect(written).toHaveLength(1);
    const record = JSON.parse(written[0].value);
    expect(Object.keys(record)).toEqual(['cardData', 'version', 'imageData', 'loadedCardId', 'savedAt']);
    expect(record).toMatchObject({ version: 'v1', imageData: placeholder, loadedCardId: null, savedAt: T0 + 500 });
    expect(record.cardData.character_version).toBe('1.0');
    await page.getByTestId('autosave-time').waitFor();
    expect(await page.getByTestId('status-message').count()).toBe(0);
    await page.clock.runFor(5000);
    expect(await writes(page)).toHaveLength(1);
  });

  it('an older stored record of odd shapes still opens, its missing members filled in from an empty card', async () => {
    const page = await startEditor({
      storage: {
        [AUTOSAVE_KEY]: JSON.stringify({
          cardData: { name: 'Old', tags: 'fantasy', alternate_greetings: null, talkativeness: '0.5' },
          imageData: 'data:image/png;base64,@@@',
          savedAt: 'yesterday',
        }),
      },
    });
    await expect.poll(() => page.getByTestId('status-message').textContent()).toBe('Restored from auto-save');
    // The undecodable portrait is dropped, the panel draws the placeholder in its place, the
    // restore still ends and the state is written.
    const placeholder = await page.getByAltText('Character card').getAttribute('src');
    expect(placeholder).toMatch(/^data:image\/png;base64,iVBORw0KGgo/);
    await page.clock.runFor(500);
    const [written] = await writes(page);
    const record = JSON.parse(written.value);
    expect(record.imageData).toBe(placeholder);
    // Present members stay as stored, whatever their shape; only missing ones are filled in.
    expect(record.cardData).toMatchObject({
      name: 'Old',
      tags: 'fantasy',
      alternate_greetings: null,
      group_only_greetings: [],
      extensions: {},
      talkativeness: '0.5',
    });
  });

  it('with local storage full, warns instead of claiming a save, until a write goes through', async () => {
    const page = await startEditor({
      fillStorage: true,
      storage: {
        [SETTINGS_KEY]: JSON.stringify({ ...DEFAULT_SETTINGS, allowOtherFormats: true, formatVersion: 'v2' }),
      },
    });
    await page.clock.runFor(500);
    await page.getByTestId('autosave-warning').waitFor();
    expect(await page.getByTestId('autosave-time').count()).toBe(0);
    expect(await page.evaluate((key) => localStorage.getItem(key), AUTOSAVE_KEY)).toBeNull();
    // The failure is not pushed onto the status line.
    expect(await page.getByTestId('status-message').count()).toBe(0);

    // Free the storage, then change the layout: the next write goes through.
    await emptyFiller(page);
    await page.getByRole('button', { name: 'Settings' }).click();
    await page.getByTestId('advanced-toggle').click();
    await page.getByTestId('toggle-allow-other-formats').uncheck();
    await page.clock.runFor(500);
    await page.getByTestId('autosave-time').waitFor();
    expect(await page.getByTestId('autosave-warning').count()).toBe(0);
    const stored = await page.evaluate((key) => localStorage.getItem(key), AUTOSAVE_KEY);
    expect(JSON.parse(stored ?? '{}').version).toBe('v1');
  }, LONG_TEST_LIMIT_MS); // filling the storage takes a while on a busy machine

  it('keeps the pinned menu bar on top and the image column 16 px below it while scrolling', async () => {
    const page = await startEditor({
      viewport: { width: 1280, height: 800 },
      storage: { [SETTINGS_KEY]: JSON.stringify({ ...DEFAULT_SETTINGS, stickyMenuBar: true }) },
    });
    // Until the card sections are in place, a tall block makes the page scroll.
    await page.evaluate(() => {
      const filler = document.createElement('div');
      filler.style.height = '3000px';
      document.querySelector('[data-testid="sections-column"]')?.append(filler);
    });
    const geometry = () =>
      page.evaluate(() => {
        const root = document.querySelector<HTMLElement>('[data-testid="editor-root"]');
        const bar = document.querySelector('[data-testid="sticky-menu-bar"]');
        const image = document.querySelector('[data-testid="image-column"]');
        return {
          offset: root?.style.getPropertyValue('--sticky-offset') ?? '',
          barTop: bar?.getBoundingClientRect().top ?? null,
          barHeight: bar?.getBoundingClientRect().height ?? null,
          imageTop: image?.getBoundingClientRect().top ?? null,
        };
      });

    await page.mouse.wheel(0, 1500);
    await expect.poll(() => page.evaluate(() => window.scrollY)).toBeGreaterThan(1000);
    const pinned = await geometry();
    expect(pinned.barTop).toBe(0);
    expect(pinned.offset).toBe(`${(pinned.barHeight ?? 0) + 16}px`);
    expect(pinned.imageTop).toBeCloseTo((pinned.barHeight ?? 0) + 16, 1);

    // Opening the settings panel releases the bar; the column falls back to 16 px from the top.
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.getByRole('button', { name: 'Settings' }).click();
    await page.mouse.wheel(0, 2500);
    await expect.poll(() => page.evaluate(() => window.scrollY)).toBeGreaterThan(1000);
    const released = await geometry();
    expect(released.barTop).toBeNull();
    expect(released.offset).toBe('');
    expect(released.imageTop).toBeCloseTo(16, 1);
  });

  it.each([
    { width: 1024, sideBySide: true },
    { width: 1023, sideBySide: false },
  ])('lays the image and sections columns out at $width px', async ({ width, sideBySide }) => {
    const page = await startEditor({ viewport: { width, height: 900 } });
    const box = (id: string) =>
      page.getByTestId(id).evaluate((e) => {
        const r = e.getBoundingClientRect();
        return { left: r.left, right: r.right, top: r.top, bottom: r.bottom };
      });
    const image = await box('image-column');
    const sections = await box('sections-column');
    if (sideBySide) {
      expect(sections.left - image.right).toBeCloseTo(32, 1);
      expect(sections.top).toBeCloseTo(image.top, 1);
    } else {
      expect(sections.top - image.bottom).toBeCloseTo(24, 1);
      expect(image.left + image.right).toBeCloseTo(width, 0); // centred in the viewport
    }
  });
});
