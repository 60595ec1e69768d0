// Typing into the bio code box in Chromium with real keystrokes: the section bands stay those of
// the whole text measured at once, the caret stays where the keys put it, the preview frame keeps
// the images whose elements did not change (none is fetched again), and the counter sits clear of
// the text.
import type { Page } from 'playwright-core';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import type { BioEditorPage, mountBioEditor } from './fixtures/bioEditorPage';
import { loadedPreviewFrame } from './fixtures/bioPreviewFrame';
import { importInPage } from './fixtures/pageModules';
import { useBrowser } from './harness';
import { LONG_TEST_LIMIT_MS } from '../limits';

const FIXTURE_URL = '/@fs' + fileURLToPath(new URL('./fixtures/bioEditorPage.tsx', import.meta.url));
const BANDS_URL = '/@fs' + fileURLToPath(new URL('../../web/bio/codeBands.ts', import.meta.url));
const SCAN_URL = '/@fs' + fileURLToPath(new URL('../../web/bio/scan.ts', import.meta.url));
const APPROVED = 'https://ella.janitorai.com/media-approved/';

type Modules = typeof import('../../web/bio/codeBands') & typeof import('../../web/bio/scan');
type PageWindow = Window & {
  __modules: Record<string, { mountBioEditor: typeof mountBioEditor } & Modules>;
  __bio: BioEditorPage;
};

/** Two sections share a row, one wraps over many, one holds a blank line; a link and loose text. */
const BIO = [
  '<!-- Header -->',
  '<div>',
  '<p>' + 'word '.repeat(60) + 'x'.repeat(90) + '\tend</p>',
  '',
  '<a href="https://x.org/a">a</a> loose <b>bold</b>',
  '</div>',
  'loose text',
  '<img src="a.png"><br>',
  '<p>last</p>',
].join('\n');

/** Where the caret goes before the keys, and the keys: text, or a key name in braces. */
type Edit = readonly [name: string, at: (bio: string) => number, keys: readonly string[]];

/** What the keys do to a text box: text goes in, {Enter} is a line feed, {Backspace} and {Delete} remove one. */
function typed(bio: string, at: number, keys: readonly string[]): { value: string; caret: number } {
  let value = bio;
  let caret = at;
  for (const key of keys) {
    if (key === '{Backspace}') {
      value = value.slice(0, caret - 1) + value.slice(caret);
      caret--;
    } else if (key === '{Delete}') {
      value = value.slice(0, caret) + value.slice(caret + 1);
    } else {
      const text = key === '{Enter}' ? '\n' : key;
      value = value.slice(0, caret) + text + value.slice(caret);
      caret += text.length;
    }
  }
  return { value, caret };
}

async function press(page: Page, keys: readonly string[]): Promise<void> {
  for (const key of keys) {
    if (key.startsWith('{')) await page.keyboard.press(key.slice(1, -1));
    else await page.keyboard.type(key);
  }
}

describe('typing in the bio code box', () => {
  const fx = useBrowser();

  async function editorPage(
    bio: string,
    mode: 'html' | 'both',
    width = 480,
    beforeMount: (page: Page) => Promise<unknown> = async () => undefined,
  ): Promise<Page> {
    const page = await fx.newPage();
    await beforeMount(page);
    await page.evaluate((mode) => localStorage.setItem('quorvel-bio-view-mode', mode), mode);
    for (const url of [FIXTURE_URL, BANDS_URL, SCAN_URL]) await importInPage(page, url);
    await page.evaluate(
      ({ url, bio, width }) => {
        const w = window as unknown as PageWindow;
        const container = document.createElement('div');
        container.style.width = `${width}px`;
        document.body.append(container);
        w.__bio = w.__modules[url].mountBioEditor(container, bio);
      },
      { url: FIXTURE_URL, bio, width },
    );
    return page;
  }

  async function caretAt(page: Page, at: number): Promise<void> {
    await page.getByTestId('bio-input').click();
    await page.getByTestId('bio-input').evaluate((box: HTMLTextAreaElement, at) => box.setSelectionRange(at, at), at);
  }

  /**
   * The painted bands, and the bands of the box's text laid out as one block of the same width and
   * style and read line box by line box: what every row should show.
   */
  const bands = (page: Page, linkIndex = -1): Promise<{ painted: string[]; whole: string[] }> =>
    page.evaluate(
      ({ bandsUrl, scanUrl, linkIndex }) => {
        const w = window as unknown as PageWindow;
        const { mirrorPieces, bandsFromRects } = w.__modules[bandsUrl];
        const { scanBioSections, scanBioLinks } = w.__modules[scanUrl];
        const text = document.querySelector<HTMLTextAreaElement>('[data-testid="bio-input"]')!.value;
        const mirror = document.querySelector<HTMLElement>('[data-testid="bio-mirror"]')!;
        const whole = document.createElement('div');
        whole.setAttribute('style', mirror.getAttribute('style')!);
        Object.assign(whole.style, { position: 'absolute', left: '0', top: '0', visibility: 'hidden' });
        for (const piece of mirrorPieces(text, scanBioSections(text), scanBioLinks(text)[linkIndex] ?? null)) {
          if (piece.kind === 'text') {
            whole.append(piece.text);
            continue;
          }
          const span = document.createElement('span');
          span.dataset.bandId = String(piece.id);
          span.append(piece.before);
          if (piece.link !== null) {
            const link = document.createElement('span');
            link.dataset.linkBand = 'true';
            link.append(piece.link);
            span.append(link, piece.after);
          }
          whole.append(span);
        }
        document.body.append(whole);
        const rects = [...whole.querySelectorAll<HTMLElement>('[data-band-id],[data-link-band]')].flatMap((el) =>
          [...el.getClientRects()].map((r) => ({
            sectionId: Number((el.closest('[data-band-id]') as HTMLElement).dataset.bandId),
            link: el.dataset.linkBand === 'true',
            top: r.top,
            width: r.width,
            height: r.height,
          })),
        );
        const expected = bandsFromRects(rects, whole.getBoundingClientRect().top).map((b) => `${b.key}@${b.top}`);
        whole.remove();
        const painted = [...mirror.querySelectorAll<HTMLElement>('[data-band-key]')].map(
          (b) => `${b.dataset.bandKey}@${b.offsetTop}`,
        );
        return { painted, whole: expected };
      },
      { bandsUrl: BANDS_URL, scanUrl: SCAN_URL, linkIndex },
    );

  const lineStart = (n: number) => (bio: string) => bio.split('\n').slice(0, n - 1).join('\n').length + (n > 1 ? 1 : 0);
  const edits: Edit[] = [
    ['a new section at the start', () => 0, ['<i>new</i> ']],
    ['a word in the middle of the wrapped line', (bio) => bio.indexOf('word word') + 5, ['more words ']],
    ['a line at the end', (bio) => bio.length, ['{Enter}', '<p>tail ', 'x'.repeat(120), '</p>']],
    ['a line broken in two', (bio) => bio.indexOf('loose <b>'), ['{Enter}']],
    ['a line joined to the one above', lineStart(7), ['{Backspace}']],
    ['the blank line removed and a line added inside the wrapped one', lineStart(4), ['{Delete}', '{Backspace}', '{Enter}']],
    ['typing and deleting back', (bio) => bio.indexOf('last'), ['abc', '{Backspace}', '{Backspace}', '{Backspace}']],
  ];

  it.each(edits)('keeps the bands of the whole text after %s, and the caret where the keys put it', async (_name, at, keys) => {
    const page = await editorPage(BIO, 'both');
    await loadedPreviewFrame(page);
    expect((await bands(page)).painted).toEqual((await bands(page)).whole);
    const start = at(BIO);
    await caretAt(page, start);
    await press(page, keys);
    const want = typed(BIO, start, keys);
    const box = await page.getByTestId('bio-input').evaluate((box: HTMLTextAreaElement) => ({
      value: box.value,
      caret: box.selectionStart,
      end: box.selectionEnd,
    }));
    expect(box).toEqual({ value: want.value, caret: want.caret, end: want.caret });
    const now = await bands(page);
    expect(now.painted.length).toBeGreaterThan(10);
    expect(now.painted).toEqual(now.whole);
    expect(new Set(now.painted.map((b) => b.split('@')[0])).size).toBe(now.painted.length);
  }, LONG_TEST_LIMIT_MS);

  it('keeps the bands of the whole text with the current link marked, and after typing over it', async () => {
    const page = await editorPage(BIO, 'html');
    await page.getByTestId('link-next').click();
    const withLink = await bands(page, 0);
    expect(withLink.painted.some((b) => b.startsWith('l-'))).toBe(true);
    expect(withLink.painted).toEqual(withLink.whole);
    // The link's value is selected: typing replaces it.
    await page.keyboard.type('https://y.org/' + 'long/'.repeat(30));
    const typedOver = await bands(page, 0);
    expect(typedOver.painted).toEqual(typedOver.whole);
  }, LONG_TEST_LIMIT_MS);

  it.each([
    ['served, not to be kept', 'fulfill'],
    ['unreachable', 'abort'],
  ] as const)('fetches no image (%s) again while typing, only the one whose source changed', async (_name, answer) => {
    const sections = Array.from(
      { length: 6 },
      (_, i) => `<div class="s${i}">\n<p>Section ${i} text</p>\n<img src="${APPROVED}g${i}.png" alt="">\n</div>`,
    );
    const fetched = new Map<string, number>();
    const png = Buffer.from(
      'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==',
      'base64',
    );
    // An answer that forbids keeping it, or none at all (as on a machine that is offline).
    const page = await editorPage(sections.join('\n'), 'both', 1200, (page) =>
      page.context().route(`${APPROVED}**`, (route) => {
        const name = route.request().url().slice(APPROVED.length);
        fetched.set(name, (fetched.get(name) ?? 0) + 1);
        if (answer === 'abort') void route.abort('internetdisconnected');
        else void route.fulfill({ contentType: 'image/png', body: png, headers: { 'cache-control': 'no-store' } });
      }),
    );
    const frame = await loadedPreviewFrame(page);
    const all = Array.from({ length: 6 }, (_, i) => `g${i}.png`);
    await expect.poll(() => all.map((name) => fetched.get(name) ?? 0)).toEqual([1, 1, 1, 1, 1, 1]);
    // Each image element, marked so that one made anew shows.
    await frame.evaluate(() => {
      for (const img of document.images) (img as HTMLImageElement & { kept?: boolean }).kept = true;
    });
    const keptImages = (): Promise<(string | undefined)[]> =>
      frame.evaluate(() =>
        [...document.images].filter((img) => (img as HTMLImageElement & { kept?: boolean }).kept).map((img) => img.src.split('/').pop()),
      );

    const bioNow = (): Promise<string> => page.evaluate(() => (window as unknown as PageWindow).__bio.value());
    const inFrame = (): Promise<string> => frame.evaluate(() => document.body.innerHTML);
    // Text beside an image, a new line between sections, a new element, and a line taken out.
    await caretAt(page, (await bioNow()).indexOf('Section 2 text') + 'Section 2'.length);
    await page.keyboard.type(' more');
    await caretAt(page, (await bioNow()).indexOf('<div class="s4">'));
    await page.keyboard.type('<p>between</p>');
    await page.keyboard.press('Enter');
    await caretAt(page, (await bioNow()).indexOf('<img src="' + APPROVED + 'g1'));
    await page.keyboard.type('<b>x</b>');
    await caretAt(page, (await bioNow()).indexOf('<p>Section 5'));
    await page.keyboard.press('Backspace');
    await expect.poll(inFrame).toBe(await bioNow());
    expect(await inFrame()).toContain('Section 2 more text');
    expect(all.map((name) => fetched.get(name) ?? 0)).toEqual([1, 1, 1, 1, 1, 1]);
    expect(await keptImages()).toEqual(all);

    // Changing an image's source fetches that image, and only it.
    await caretAt(page, (await bioNow()).indexOf('g3.png') + 2);
    await page.keyboard.type('b');
    await expect.poll(() => fetched.get('g3b.png') ?? 0).toBe(1);
    await expect.poll(inFrame).toBe(await bioNow());
    expect(all.map((name) => fetched.get(name) ?? 0)).toEqual([1, 1, 1, 1, 1, 1]);
    // The same element, with its new source.
    expect(await keptImages()).toEqual(['g0.png', 'g1.png', 'g2.png', 'g3b.png', 'g4.png', 'g5.png']);
  });

  it.each(['html', 'both'] as const)('shows the counter clear of the text in the %s view', async (mode) => {
    const bio = Array.from({ length: 40 }, (_, i) => `<p>${'line '.repeat(20)}${i}</p>`).join('\n');
    const page = await editorPage(bio, mode);
    const box = page.getByTestId('bio-input');
    await box.evaluate((el) => {
      el.scrollTop = el.scrollHeight;
    });
    const m = await page.evaluate(() => {
      const input = document.querySelector<HTMLElement>('[data-testid="bio-input"]')!.getBoundingClientRect();
      const counter = document.querySelector<HTMLElement>('[data-testid="bio-counter"]')!.getBoundingClientRect();
      const code = document.querySelector<HTMLElement>('[data-testid="bio-code-box"]')!.getBoundingClientRect();
      return { inputBottom: input.bottom, counterTop: counter.top, counterBottom: counter.bottom, counterRight: counter.right, code };
    });
    // Under the text box, not over it, and still in the lower right corner of the code box.
    expect(m.counterTop).toBeGreaterThanOrEqual(m.inputBottom);
    expect(m.code.bottom - m.counterBottom).toBeCloseTo(8 + 1, 0);
    expect(m.code.right - m.counterRight).toBeCloseTo(8 + 1, 0);
    expect(await page.getByTestId('bio-counter').innerText()).toBe(`${bio.length.toLocaleString('en-US')} chars · 40 lines`);
  });
});
