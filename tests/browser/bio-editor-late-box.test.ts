// The bio code box follows edits typed in the preview once they pause. On the editor page in
// Chromium, with real keys at a person's pace: keys typed into the box after a preview edit stay
// as typed, also when they delete or undo back to a text the preview reported, in the box, the
// preview and the stored card; the link steps select in the bio as it is, right after a preview key;
// a click or a drag into the box right after a preview key puts the caret or the selection at the
// characters it was put at in the older text the box still showed.
import type { Frame, Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { loadedPreviewFrame } from './fixtures/bioPreviewFrame';
import { AUTOSAVE_KEY, codeBoxCharRect, openEditor, storedJson } from './editorPage';
import { useBrowser } from './harness';

/** The pause between two keys of a person typing. */
const KEY_GAP_MS = 100;

/** A step: keys typed in the preview at the end of what a selector finds there, or in the code box at an offset. */
type Step =
  | { readonly preview: string; readonly keys: readonly string[]; readonly bio: string }
  | { readonly box: (bio: string) => number; readonly keys: readonly string[]; readonly bio: string };

const beforeFirstEnd = (bio: string): number => bio.indexOf('</p>');
const beforeLastEnd = (bio: string): number => bio.lastIndexOf('</p>');

describe('the code box that follows preview edits late', () => {
  const fx = useBrowser();

  async function open(bio: string, mode: 'both' | 'html'): Promise<{ page: Page; frame: Frame | null }> {
    const card = { cardData: { name: 'Mira', personality: bio }, version: 'v1', imageData: null, loadedCardId: null, savedAt: 1 };
    const page = await openEditor(fx, {
      storage: { [AUTOSAVE_KEY]: JSON.stringify(card), 'quorvel-bio-view-mode': mode, 'quorvel-bio-tab': 'code' },
    });
    await expect.poll(() => page.getByTestId('bio-input').inputValue()).toBe(bio);
    return { page, frame: mode === 'html' ? null : await loadedPreviewFrame(page) };
  }

  const box = (page: Page) =>
    page.getByTestId('bio-input').evaluate((el: HTMLTextAreaElement) => ({ value: el.value, caret: el.selectionStart, end: el.selectionEnd }));
  const previewBody = (page: Page): Promise<string | null> =>
    page.evaluate(() => document.querySelector<HTMLIFrameElement>('[data-testid="bio-preview"]')?.contentDocument?.body.innerHTML ?? null);
  const storedBio = async (page: Page): Promise<unknown> =>
    (await storedJson<{ cardData: { personality?: unknown } }>(page, AUTOSAVE_KEY))?.cardData.personality;

  async function keys(page: Page, list: readonly string[]): Promise<void> {
    for (const [i, key] of list.entries()) {
      if (i > 0) await page.waitForTimeout(KEY_GAP_MS);
      await page.keyboard.press(key);
    }
  }

  async function typeInPreview(page: Page, frame: Frame, selector: string, list: readonly string[]): Promise<void> {
    await frame.click(selector);
    await page.keyboard.press('End');
    await keys(page, list);
  }

  async function typeInBox(page: Page, at: number, list: readonly string[]): Promise<void> {
    await page.getByTestId('bio-input').click();
    await page.getByTestId('bio-input').evaluate((el: HTMLTextAreaElement, at) => el.setSelectionRange(at, at), at);
    await keys(page, list);
  }

  /**
   * Once the stored card holds `bio` (it is written a while after the last change, later than the
   * box would follow a preview edit), the box and the preview hold it too.
   */
  async function expectEverywhere(page: Page, bio: string, lastKey: string): Promise<void> {
    await expect.poll(() => storedBio(page), { message: `the stored card after ${lastKey}` }).toBe(bio);
    expect((await box(page)).value).toBe(bio);
    if ((await previewBody(page)) !== null) await expect.poll(() => previewBody(page)).toBe(bio);
  }

  it.each<[name: string, mode: 'both' | 'html', keys: readonly string[]]>([
    ['Backspace', 'both', ['x', 'Backspace', 'y']],
    ['Ctrl+Z', 'both', ['x', 'Control+z', 'y']],
    ['Backspace in the HTML view, two seconds after the preview edit', 'html', ['x', 'Backspace', 'y']],
    ['Ctrl+Z in the HTML view, two seconds after the preview edit', 'html', ['x', 'Control+z', 'y']],
  ])('keeps a key typed in the box after a preview edit, deleted back with %s', async (_name, mode, boxKeys) => {
    const { page, frame } = await open('<p>hello</p><p>tail</p>', 'both');
    await typeInPreview(page, frame!, 'p', ['A']);
    const edited = '<p>helloA</p><p>tail</p>';
    await expect.poll(() => page.getByTestId('bio-input').inputValue()).toBe(edited);
    if (mode === 'html') {
      await page.getByTestId('view-html').click();
      await page.waitForTimeout(2000);
    }
    await typeInBox(page, beforeFirstEnd(edited), boxKeys);
    const want = '<p>helloAy</p><p>tail</p>';
    expect(await box(page)).toEqual({ value: want, caret: beforeFirstEnd(want), end: beforeFirstEnd(want) });
    await expectEverywhere(page, want, 'y');
    expect((await box(page)).caret).toBe(beforeFirstEnd(want));
  });

  it.each<[name: string, steps: readonly Step[]]>([
    [
      'typed over and deleted back to the text the preview reported, twice',
      [
        { preview: 'p', keys: ['A'], bio: '<p>helloA</p><p>tail</p>' },
        { box: beforeFirstEnd, keys: ['x', 'y', 'Backspace', 'Backspace', 'z'], bio: '<p>helloAz</p><p>tail</p>' },
        { preview: 'p >> nth=1', keys: ['B'], bio: '<p>helloAz</p><p>tailB</p>' },
        { box: beforeLastEnd, keys: ['q', 'Backspace', 'w'], bio: '<p>helloAz</p><p>tailBw</p>' },
      ],
    ],
    [
      'a letter the preview typed deleted in the box and typed again there',
      [
        { preview: 'p', keys: ['A', 'B'], bio: '<p>helloAB</p><p>tail</p>' },
        { box: beforeFirstEnd, keys: ['Backspace', 'B', 'C'], bio: '<p>helloABC</p><p>tail</p>' },
      ],
    ],
    [
      'undone, redone and deleted back in the box',
      [
        { preview: 'p', keys: ['A'], bio: '<p>helloA</p><p>tail</p>' },
        { box: beforeFirstEnd, keys: ['x', 'Control+z', 'Control+Shift+z', 'Backspace', 'y'], bio: '<p>helloAy</p><p>tail</p>' },
        { preview: 'p >> nth=1', keys: ['B'], bio: '<p>helloAy</p><p>tailB</p>' },
        { box: beforeLastEnd, keys: ['q', 'Control+z', 'w'], bio: '<p>helloAy</p><p>tailBw</p>' },
      ],
    ],
  ])('keeps what was typed in turn in the preview and the box: %s', async (_name, steps) => {
    const { page, frame } = await open('<p>hello</p><p>tail</p>', 'both');
    let bio = '<p>hello</p><p>tail</p>';
    for (const [i, step] of steps.entries()) {
      // Straight on from the step before: the box may not have followed a preview edit yet.
      if ('preview' in step) {
        await typeInPreview(page, frame!, step.preview, step.keys);
        expect(await previewBody(page), `step ${i}`).toBe(step.bio);
      } else {
        await typeInBox(page, step.box(bio), step.keys);
        const caret = step.box(bio) + step.bio.length - bio.length;
        expect(await box(page), `step ${i}`).toEqual({ value: step.bio, caret, end: caret });
      }
      bio = step.bio;
    }
    await expectEverywhere(page, bio, steps.at(-1)!.keys.at(-1)!);
  });

  it.each<[name: string, button: string, order: readonly [string, string]]>([
    ['next', 'link-next', ['a', 'b']],
    ['previous', 'link-prev', ['b', 'a']],
  ])('selects the %s link address in the bio as it is, right after a preview key', async (_name, button, order) => {
    const link = (name: string): string => `<a href="https://janitorai.com/${name}">${name.toUpperCase()}</a>`;
    const { page, frame } = await open(`<p>hello</p>${link('a')}${link('b')}`, 'both');
    let bio = `<p>hello</p>${link('a')}${link('b')}`;
    for (const [i, [letter, over]] of [['A', 'Z'], ['B', 'Y']].entries()) {
      await typeInPreview(page, frame!, 'p', [letter]);
      await page.getByTestId(button).click();
      await page.keyboard.type(over);
      const name = order[i]!;
      bio = bio.replace('</p>', `${letter}</p>`).replace(`https://janitorai.com/${name}`, over);
      const caret = bio.indexOf(`"${over}"`) + 2;
      expect(await box(page), `step ${i}`).toEqual({ value: bio, caret, end: caret });
    }
    await expectEverywhere(page, bio, 'Y');
  });

  describe('a click into the box right after a preview key', () => {
    const start = '<p>hello</p><p>tail</p>';
    /** Between the a and the i of "tail", and between the e and the first l of "hello". */
    const inTail = start.indexOf('tail') + 2;
    const inHello = start.indexOf('hello') + 2;
    /** How many fresh pages a scenario may take to click while the box still shows the older text. */
    const TRIES = 12;

    /**
     * Runs `scenario` on a fresh editor page with `start` until its first press of the pointer on
     * the box comes while the box still shows `start` (on a loaded machine the box may follow the
     * preview's key first; the click then lands in the newer text and tells nothing), and answers
     * that page and what the scenario answered.
     */
    async function pressedOnOlder<T>(scenario: (page: Page, frame: Frame) => Promise<T>): Promise<{ page: Page; result: T }> {
      for (let tries = 1; ; tries++) {
        const { page, frame } = await open(start, 'both');
        await page.getByTestId('bio-input').evaluate((el: HTMLTextAreaElement) => {
          const note = (): void => void (el.dataset.pressedOn = el.value);
          el.addEventListener('mousedown', note, { capture: true, once: true });
        });
        const result = await scenario(page, frame!);
        const pressedOn = await page.getByTestId('bio-input').evaluate((el: HTMLTextAreaElement) => el.dataset.pressedOn);
        if (pressedOn === start) return { page, result };
        if (tries === TRIES) throw new Error(`the box followed the preview before the click on each of ${TRIES} pages`);
        await page.close();
      }
    }

    it.each<[name: string, preview: string, previewKeys: readonly string[], at: number, want: string]>([
      ['a letter before the click', 'p', ['A'], inTail, '<p>helloA</p><p>taQil</p>'],
      ['Enter before the click', 'p', ['Enter'], inTail, '<p>hello</p><p><br></p><p>taQil</p>'],
      ['Backspace before the click', 'p', ['Backspace'], inTail, '<p>hell</p><p>taQil</p>'],
      ['a letter after the click', 'p >> nth=1', ['B'], inHello, '<p>heQllo</p><p>tailB</p>'],
      ['Enter after the click', 'p >> nth=1', ['Enter'], inHello, '<p>heQllo</p><p>tail</p><p><br></p>'],
      ['Backspace after the click', 'p >> nth=1', ['Backspace'], inHello, '<p>heQllo</p><p>tai</p>'],
    ])('puts the caret where it was clicked in the older text: %s', async (_name, preview, previewKeys, at, want) => {
      const { page } = await pressedOnOlder(async (page, frame) => {
        // Taken before the preview edit: the box shows this text until it follows the edit.
        const char = await page.evaluate(codeBoxCharRect, at);
        await typeInPreview(page, frame, preview, previewKeys);
        await page.mouse.click(char.x + 1, char.y + char.height / 2);
        await page.keyboard.press('Q');
      });
      const caret = want.indexOf('Q') + 1;
      expect(await box(page)).toEqual({ value: want, caret, end: caret });
      await expectEverywhere(page, want, 'Q');
    });

    it.each<[direction: 'forward' | 'backward']>([['forward'], ['backward']])(
      'keeps a selection dragged %s in the older text on its characters',
      async (direction) => {
        const { page, result: selected } = await pressedOnOlder(async (page, frame) => {
          // "ai" of "tail": from the left edge of its a to the left edge of the l, or the other way.
          const edges = await Promise.all(
            [inTail - 1, inTail + 1].map(async (at) => {
              const c = await page.evaluate(codeBoxCharRect, at);
              return { x: c.x + 1, y: c.y + c.height / 2 };
            }),
          );
          const [from, to] = direction === 'forward' ? edges : edges.reverse();
          await typeInPreview(page, frame, 'p', ['A']);
          await page.mouse.move(from!.x, from!.y);
          await page.mouse.down();
          await page.mouse.move(to!.x, to!.y, { steps: 4 });
          await page.mouse.up();
          return page.getByTestId('bio-input').evaluate((el: HTMLTextAreaElement) => ({
            value: el.value,
            text: el.value.slice(el.selectionStart, el.selectionEnd),
            direction: el.selectionDirection,
          }));
        });
        expect(selected).toEqual({ value: '<p>helloA</p><p>tail</p>', text: 'ai', direction });
        await page.keyboard.press('Q');
        await expectEverywhere(page, '<p>helloA</p><p>tQl</p>', 'Q');
      },
    );
  });
});
