// Test-side helpers for the real editor page: open it with given storage, fill local storage to its
// quota, pick a file in the import picker, and read the status line and the auto-saved state.
import type { Download, Page } from 'playwright-core';
import { expect } from 'vitest';
import { parseJson } from '../../web/model/json';
import type { BrowserFixture } from './harness';

export const AUTOSAVE_KEY = 'character-card-editor-state';
export const SAVED_CARDS_KEY = 'character-card-editor-saved-cards';

// A 1x1 PNG.
export const PNG_1X1_BASE64 =
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
export const PNG_1X1 = `data:image/png;base64,${PNG_1X1_BASE64}`;

/**
 * Fills local storage until not even one more character fits: filler values of halving size,
 * each under a key of its own so that no write copies what is already stored. Runs in the page.
 */
export function fillLocalStorage(page: Page): Promise<void> {
  return page.evaluate(() => {
    let n = 0;
    for (let chunk = 1 << 21; chunk >= 1; ) {
      try {
        localStorage.setItem(`test-filler-${n}`, 'x'.repeat(chunk));
        n += 1;
      } catch {
        chunk >>= 1;
      }
    }
  });
}

/** Removes what `fillLocalStorage` stored. */
export function emptyFiller(page: Page): Promise<void> {
  return page.evaluate(() => {
    for (const key of Object.keys(localStorage)) if (key.startsWith('test-filler-')) localStorage.removeItem(key);
  });
}

export interface EditorOptions {
  readonly storage?: Readonly<Record<string, string>>;
  readonly viewport?: { readonly width: number; readonly height: number };
}

/** The editor page on the given storage, once its portrait (the placeholder, if none) is shown. */
export async function openEditor(fx: BrowserFixture, options: EditorOptions = {}): Promise<Page> {
  const page = await fx.newPage();
  await page.setViewportSize(options.viewport ?? { width: 1280, height: 900 });
  await page.evaluate((storage) => {
    localStorage.clear();
    for (const [key, value] of Object.entries(storage)) localStorage.setItem(key, value);
  }, options.storage ?? {});
  await page.addInitScript(recordStatuses);
  await page.goto(fx.baseUrl() + '/');
  await page.getByTestId('editor-root').waitFor();
  await page.getByAltText('Character card').waitFor();
  return page;
}

/** A second tab of the same browser context: it shares local storage with `page` and hears its writes. */
export async function openSecondTab(page: Page): Promise<Page> {
  const second = await page.context().newPage();
  await second.setViewportSize(page.viewportSize() ?? { width: 1280, height: 900 });
  second.on('pageerror', (e) => console.error('[page error]', e.message));
  await second.addInitScript(recordStatuses);
  await second.goto(new URL('/', page.url()).href);
  await second.getByTestId('editor-root').waitFor();
  await second.getByAltText('Character card').waitFor();
  return second;
}

/**
 * Runs in the page: records every text the status line shows in window.__statuses, so that a test
 * on a busy machine sees a message even when it has gone again by the time the test looks.
 */
function recordStatuses(): void {
  const seen: string[] = [];
  (window as unknown as { __statuses: string[] }).__statuses = seen;
  let last: string | null = null;
  new MutationObserver(() => {
    const text = document.querySelector('[data-testid="status-message"]')?.textContent ?? null;
    if (text !== last && text !== null) seen.push(text);
    last = text;
  }).observe(document, { subtree: true, childList: true, characterData: true });
}

/** Where the next look at a page's statuses starts: the document (its time origin) and the index. */
const statusCursor = new WeakMap<Page, { readonly document: number; readonly next: number }>();

/** Picks a file in the header's import picker. */
export function pickFile(page: Page, name: string, mimeType: string, bytes: Uint8Array | string): Promise<void> {
  const buffer = typeof bytes === 'string' ? Buffer.from(bytes, 'utf8') : Buffer.from(bytes);
  return page.getByTestId('import-file-input').setInputFiles({ name, mimeType, buffer });
}

/** Answers the next browser confirmation box, recording its text. */
export function answerNextConfirm(page: Page, yes: boolean): Promise<string> {
  return new Promise((resolve) => {
    page.once('dialog', (dialog) => {
      resolve(dialog.message());
      void (yes ? dialog.accept() : dialog.dismiss());
    });
  });
}

/** Waits until the status line shows `text` after the messages an earlier call waited for. */
export async function expectStatus(page: Page, text: string): Promise<void> {
  let found = -1;
  let document = 0;
  await expect
    .poll(async () => {
      const [origin, seen] = await page.evaluate((): [number, string[]] => [
        performance.timeOrigin,
        (window as unknown as { __statuses: string[] }).__statuses,
      ]);
      document = origin;
      const cursor = statusCursor.get(page);
      // A reloaded page records from the start again.
      const start = cursor !== undefined && cursor.document === document ? cursor.next : 0;
      found = seen.indexOf(text, start);
      return found >= 0 ? text : seen.slice(start);
    })
    .toBe(text);
  statusCursor.set(page, { document, next: found + 1 });
}

/** The stored value of a key, parsed keeping member order; null when absent. */
export async function storedJson<T = unknown>(page: Page, key: string): Promise<T | null> {
  const text = await page.evaluate((k) => localStorage.getItem(k), key);
  return text === null ? null : (parseJson(text) as T);
}

/** The auto-saved working card once it satisfies `check` (auto-save writes 500 ms after a change). */
export async function autosavedCard(page: Page, check: (card: Record<string, unknown>) => boolean): Promise<Record<string, unknown>> {
  let card: Record<string, unknown> = {};
  await expect
    .poll(async () => {
      card = (await storedJson<{ cardData: Record<string, unknown> }>(page, AUTOSAVE_KEY))?.cardData ?? {};
      return check(card);
    })
    .toBe(true);
  return card;
}

/** Clicks a button and returns the download it starts. */
export async function downloadFrom(page: Page, button: string): Promise<Download> {
  const [download] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: button, exact: true }).click()]);
  return download;
}

/**
 * Runs in the page: where the bio code box draws the character at `offset` of its text, read from
 * the box's mirror, which holds the same text laid out as the box lays it out.
 */
export function codeBoxCharRect(offset: number): { x: number; y: number; width: number; height: number } {
  let rest = offset;
  for (const line of document.querySelectorAll('[data-testid="bio-mirror-lines"] > div')) {
    const walker = document.createTreeWalker(line, NodeFilter.SHOW_TEXT);
    for (let text = walker.nextNode() as Text | null; text; text = walker.nextNode() as Text | null) {
      if (rest < text.length) {
        const range = document.createRange();
        range.setStart(text, rest);
        range.setEnd(text, rest + 1);
        const { x, y, width, height } = range.getBoundingClientRect();
        return { x, y, width, height };
      }
      rest -= text.length;
    }
    rest -= 1; // the line feed between two lines
  }
  throw new Error(`no character at ${offset}`);
}

/**
 * Runs in the page: whether an auto-growing text box is exactly as high as its wrapped text (and at
 * least four lines), measured on a copy of it at the same width.
 */
export function boxFitsItsText(el: Element): boolean {
  const box = el as HTMLTextAreaElement;
  const style = getComputedStyle(box);
  const padding = parseFloat(style.paddingTop) + parseFloat(style.paddingBottom);
  const copy = box.cloneNode() as HTMLTextAreaElement;
  copy.value = box.value;
  copy.style.height = 'auto';
  copy.style.width = `${box.getBoundingClientRect().width}px`;
  box.parentElement?.append(copy);
  const needed = Math.max(copy.scrollHeight, 4 * parseFloat(style.lineHeight) + padding);
  copy.remove();
  return Math.abs(box.getBoundingClientRect().height - needed) < 0.5;
}

/**
 * Runs in the page: resolves once `work()`, a count of what the page asks for (animation frames,
 * size reports), has not changed for a quiet second, or after `boundMs` when it keeps changing.
 * Counting work at rest then starts after what the last step set going has ended, and a page that
 * never rests still shows its work.
 */
export async function untilQuiet(work: () => number, boundMs = 15_000): Promise<void> {
  const end = performance.now() + boundMs;
  let seen = work();
  for (;;) {
    await new Promise((r) => setTimeout(r, 1000));
    const now = work();
    if (now === seen || performance.now() >= end) return;
    seen = now;
  }
}

/**
 * Runs `scroll`, an action that scrolls the page (a key such as End, the mouse wheel), and waits
 * until that scroll has ended. Chromium animates such scrolls and reports each frame's position
 * to the page while the animation runs: a position read during it (even the last one) does not
 * mean the scroll is over, and a step taken then can race the animation's end.
 */
export async function scrollAndWait(page: Page, scroll: () => Promise<void>): Promise<void> {
  await page.evaluate(() => {
    const w = window as unknown as { __scrollEnded?: boolean };
    w.__scrollEnded = false;
    document.addEventListener('scrollend', () => (w.__scrollEnded = true), { once: true });
  });
  await scroll();
  await expect.poll(() => page.evaluate(() => (window as unknown as { __scrollEnded?: boolean }).__scrollEnded)).toBe(true);
}
