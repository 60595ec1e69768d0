// The bio editor's preview in Chromium always shows exactly what parsing the whole bio gives (its
// serialised markup, template content and attribute order included), whatever was typed or pasted
// in the code box, and an edit in the preview changes the bio only by what was typed there.
import type { Frame, Page } from 'playwright-core';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import type { BioEditorPage, mountBioEditor } from './fixtures/bioEditorPage';
import { loadedPreviewFrame } from './fixtures/bioPreviewFrame';
import { importInPage } from './fixtures/pageModules';
import type { EditOutcome } from './fixtures/previewTree';
import { useBrowser } from './harness';
import { CELL_EDIT_START, CELL_EDITS, undoneTo, withCell } from '../../web/bio/cellEdits.fixtures';
import { LONG_TEST_LIMIT_MS } from '../limits';
import { PREVIEW_START_BIO, randomPreviewEdits, type PreviewKey } from '../../web/bio/previewEdits.fixtures';

const FIXTURE_URL = '/@fs' + fileURLToPath(new URL('./fixtures/bioEditorPage.tsx', import.meta.url));
const PATCH_URL = '/@fs' + fileURLToPath(new URL('../../web/bio/patchChildren.ts', import.meta.url));
const EDITS_URL = '/@fs' + fileURLToPath(new URL('../../web/bio/previewEdits.fixtures.ts', import.meta.url));
const TREE_URL = '/@fs' + fileURLToPath(new URL('./fixtures/previewTree.ts', import.meta.url));

type PageWindow = Window & {
  __modules: Record<
    string,
    { mountBioEditor: typeof mountBioEditor } & typeof import('../../web/bio/patchChildren') &
      typeof import('../../web/bio/previewEdits.fixtures') &
      typeof import('./fixtures/previewTree')
  >;
  __bio?: BioEditorPage;
};

/** A key press in braces ({Backspace}), a paste over the selection in brackets ([text]), else text typed. */
type Keys = readonly string[];

describe('the bio preview equals a whole parse of the bio', () => {
  const fx = useBrowser();
  /**
   * The page every test of the file uses in turn, with the page modules they need loaded once. The
   * clipboard is open to it, and the bios' images on the web are of no interest: none is fetched.
   */
  const sharedPage = fx.filePage(async (page) => {
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
    await page.context().route('https://**', (route) => route.abort());
    for (const url of [FIXTURE_URL, PATCH_URL, EDITS_URL, TREE_URL]) await importInPage(page, url);
  });

  /** The shared page, emptied of what the test before left in it (its editor, its frames). */
  async function emptyPage(): Promise<Page> {
    const page = await sharedPage();
    await page.evaluate(() => {
      const w = window as unknown as PageWindow;
      w.__bio?.unmount();
      w.__bio = undefined;
      document.body.replaceChildren();
    });
    return page;
  }

  /** The bio editor alone on the page, holding `bio`, in the view `mode`. */
  async function editorPage(bio: string, mode: 'html' | 'both' | 'preview'): Promise<Page> {
    const page = await emptyPage();
    await page.evaluate(
      ({ url, bio, mode }) => {
        const w = window as unknown as PageWindow;
        localStorage.setItem('quorvel-bio-view-mode', mode);
        const container = document.createElement('div');
        container.style.width = '1200px';
        document.body.append(container);
        w.__bio = w.__modules[url].mountBioEditor(container, bio);
      },
      { url: FIXTURE_URL, bio, mode },
    );
    return page;
  }

  const bioValue = (page: Page): Promise<string> => page.evaluate(() => (window as unknown as PageWindow).__bio!.value());

  /** The bio parsed whole as a body's content in a document that loads nothing, serialised. */
  const wholeParse = (page: Page, bio: string): Promise<string> =>
    page.evaluate((bio) => {
      const holder = document.implementation.createHTMLDocument('').createElement('body');
      holder.innerHTML = bio;
      return holder.innerHTML;
    }, bio);

  const frameBody = (frame: Frame): Promise<string> => frame.evaluate(() => document.body.innerHTML);

  /** Waits until the frame shows the bio (a paint after the last key), then compares. */
  async function expectShowsBio(page: Page, frame: Frame): Promise<void> {
    const want = await wholeParse(page, await bioValue(page));
    await expect.poll(() => frameBody(frame)).toBe(want);
  }

  async function press(page: Page, keys: Keys): Promise<void> {
    for (const key of keys) {
      if (key.startsWith('{')) {
        await page.keyboard.press(key.slice(1, -1));
      } else if (key.startsWith('[')) {
        await page.evaluate((text) => navigator.clipboard.writeText(text), key.slice(1, -1));
        await page.keyboard.press('Control+V');
      } else {
        await page.keyboard.type(key);
      }
    }
  }

  async function selectInCode(page: Page, from: number, to = from): Promise<void> {
    const box = page.getByTestId('bio-input');
    await box.click();
    await box.evaluate((el: HTMLTextAreaElement, [from, to]) => el.setSelectionRange(from, to), [from, to]);
  }

  it.each<[name: string, start: string, from: number, to: number, keys: Keys, after: string]>([
    ['a template typed, then its content', '', 0, 0, ['<template>', 'c'], '<template>c'],
    ['a template\'s content changed', '<template>a</template>\n<p>x</p>', 11, 11, ['{Backspace}', 'b'], '<template>b</template>\n<p>x</p>'],
    ['attributes pasted over in another order', '<p id="x" class="y">t</p>', 0, 20, ['[<p class="y" id="x">]'], '<p class="y" id="x">t</p>'],
    [
      'markup that names the patcher\'s place holder pasted over an image',
      '<p><img src="/favicon-32.png"></p>',
      0,
      34,
      ['[<div><quorvel-kept-image></quorvel-kept-image><img src="/favicon-32.png"></div>]'],
      '<div><quorvel-kept-image></quorvel-kept-image><img src="/favicon-32.png"></div>',
    ],
    ['a style end tag followed by a vertical tab', '<p>a</p>', 8, 8, ['[<style>s</style\v><i>y</i></style>]', 'x'], '<p>a</p><style>s</style\v><i>y</i></style>x'],
  ])('after %s in the code box', async (_name, start, from, to, keys, after) => {
    const page = await editorPage(start, 'both');
    const frame = await loadedPreviewFrame(page);
    await selectInCode(page, from, to);
    await press(page, keys);
    expect(await bioValue(page)).toBe(after);
    await expectShowsBio(page, frame);
  });

  it('keeps an image the patch moved into new markup, and fetches it no more', async () => {
    const page = await editorPage('<p><img src="/favicon-32.png"></p>', 'both');
    const frame = await loadedPreviewFrame(page);
    await frame.evaluate(() => ((document.images[0] as HTMLImageElement & { kept?: boolean }).kept = true));
    await selectInCode(page, 0, 34);
    await press(page, ['[<div><quorvel-kept-image></quorvel-kept-image><img src="/favicon-32.png"></div>]']);
    await expectShowsBio(page, frame);
    expect(await frame.evaluate(() => (document.images[0] as HTMLImageElement & { kept?: boolean }).kept)).toBe(true);
  });

  it.each<[name: string, bio: string]>([
    ['comment-like text in a script', '<script><!--<script></script><b>bold</b></script>\n<p>x</p>'],
    ['a style end tag followed by a vertical tab', '<style>a</style\v><i>y</i></style>\n<p>x</p>'],
    ['a textarea end tag followed by a no-break space', '<textarea>a</textarea\u00a0><i>y</i></textarea>\n<p>x</p>'],
    ['a title end tag followed by an ideographic space', '<title>a</title\u3000><i>y</i></title>\n<p>x</p>'],
    ['a non-ASCII name that lower-cases beyond ASCII', '<bİ>x</bi̇><i>y</i>\n<p>x</p>'],
    ['noscript holding markup', '<noscript><p>n</p></noscript>\n<p>x</p>'],
    ['svg and math', '<svg><p>s</p></svg><math><mi>m</mi></math>\n<p>x</p>'],
  ])('on a page load with %s', async (_name, bio) => {
    for (const arriving of [false, true]) {
      // Given when the editor is made, or arriving from storage just after it (before the frame loads).
      const page = await editorPage(arriving ? '' : bio, 'both');
      if (arriving) await page.evaluate((bio) => (window as unknown as PageWindow).__bio!.setValue(bio), bio);
      const frame = await loadedPreviewFrame(page);
      await expectShowsBio(page, frame);
    }
  });

  it.each<[name: string, bio: string, after: string]>([
    ['an open xmp', '<p>a</p><xmp>code', '<p>aZ</p><xmp>code</xmp>'],
    ['an open textarea', '<p>a</p><textarea>notes', '<p>aZ</p><textarea>notes</textarea>'],
    ['an open comment', '<p>a</p><!-- note', '<p>aZ</p><!-- note-->'],
  ])('for a bio ending in %s, built by switching views, and after a preview edit', async (_name, bio, after) => {
    const page = await editorPage(bio, 'html');
    await page.getByTestId('view-both').click();
    const frame = await loadedPreviewFrame(page);
    await expectShowsBio(page, frame);
    await frame.click('p');
    await page.keyboard.press('End');
    await page.keyboard.type('Z');
    await expect.poll(() => bioValue(page)).toBe(after);
    await expectShowsBio(page, frame);
  });

  it.each<[name: string, start: string, from: number, to: number, keys: Keys, after: string]>([
    ['a template', '<template>a</template>\n<p>x</p>', 11, 11, ['{Backspace}', 'b'], '<template>b</template>\n<p>xy</p>'],
    ['attributes in another order', '<p id="x" class="y">x</p>', 0, 20, ['[<p class="y" id="x">]'], '<p class="y" id="x">xy</p>'],
  ])('a preview edit after a code-box change to %s keeps the change and adds only the keystroke', async (_name, start, from, to, keys, after) => {
    const page = await editorPage(start, 'both');
    const frame = await loadedPreviewFrame(page);
    await selectInCode(page, from, to);
    await press(page, keys);
    await expectShowsBio(page, frame);
    await frame.click('p');
    await page.keyboard.press('End');
    await page.keyboard.type('y');
    await expect.poll(() => bioValue(page)).toBe(after);
  });

  it('shows what the bio says after a preview edit that its markup cannot say as typed', async () => {
    // The text of an xmp is written out as it stands: « </xmp> » typed into it ends it in the bio.
    const page = await editorPage('<xmp>code</xmp>', 'both');
    const frame = await loadedPreviewFrame(page);
    await frame.click('xmp');
    await page.keyboard.press('End');
    await page.keyboard.type('</xmp>');
    await expect.poll(() => bioValue(page)).toBe('<xmp>code</xmp></xmp>');
    await expectShowsBio(page, frame);
    // The caret stays at the end of the text it was typed into.
    await page.keyboard.type('x');
    await expect.poll(() => bioValue(page)).toBe('<xmp>codex</xmp>');
    await expectShowsBio(page, frame);
  });

  it.each([1, 2, 3, 4, 5, 6])('patches a frame body to each of a long seeded run of random edits (seed %i)', async (seed) => {
    const page = await emptyPage();
    const mismatch = await page.evaluate(
      async ({ patchUrl, editsUrl, seed }) => {
        const w = window as unknown as PageWindow;
        const { patchInnerHtml, RemovedImages } = w.__modules[patchUrl];
        const { randomEdits } = w.__modules[editsUrl];
        // A frame made as the preview's is: sandboxed, so it runs no script and parses as such.
        const frame = document.createElement('iframe');
        frame.sandbox.add('allow-same-origin');
        frame.srcdoc = '<!doctype html><html><head></head><body></body></html>';
        const loaded = new Promise((resolve) => (frame.onload = resolve));
        document.body.append(frame);
        await loaded;
        const body = frame.contentDocument!.body;
        const pool = new RemovedImages();
        const holder = document.implementation.createHTMLDocument('').createElement('body');
        let step = 0;
        for (const text of randomEdits(seed, 3000)) {
          patchInnerHtml(body, text, pool);
          holder.innerHTML = text;
          if (body.innerHTML !== holder.innerHTML) return { step, text, got: body.innerHTML, want: holder.innerHTML };
          step++;
        }
        return null;
      },
      { patchUrl: PATCH_URL, editsUrl: EDITS_URL, seed },
    );
    expect(mismatch).toBeNull();
  });

  /**
   * Null once the bio has taken the frame's last report and the frame's body is, as a tree, what a
   * whole parse of the bio gives; else what differs.
   */
  const treeMismatch = (page: Page): Promise<unknown> =>
    page.evaluate((url) => {
      const bio = (window as unknown as PageWindow).__bio!;
      return (window as unknown as PageWindow).__modules[url].mismatch(bio.value(), bio.reports().at(-1));
    }, TREE_URL);

  const expectShowsParse = async (page: Page): Promise<void> => {
    await expect.poll(() => treeMismatch(page)).toBeNull();
  };

  async function pressInPreview(page: Page, keys: readonly PreviewKey[]): Promise<void> {
    for (const key of keys) {
      if ('type' in key) {
        await page.keyboard.type(key.type);
      } else if ('press' in key) {
        await page.keyboard.press(key.press);
      } else {
        await page.evaluate(
          ({ paste, html }) =>
            navigator.clipboard.write([
              new ClipboardItem({
                'text/plain': new Blob([paste], { type: 'text/plain' }),
                ...(html ? { 'text/html': new Blob([paste], { type: 'text/html' }) } : {}),
              }),
            ]),
          key,
        );
        await page.keyboard.press('Control+V');
      }
    }
  }

  describe('an edit in the preview changes no other part of the bio', () => {
    /** The edits of a case: the caret put at the end of what a selector finds in the frame, then keys. */
    type Step = readonly [selector: string, keys: readonly PreviewKey[]];
    const typeAt = (selector: string): Step => [selector, [{ type: 'a' }]];

    it.each<[name: string, bio: string, code: readonly [number, number] | null, first: Step | null, at: string, after: string]>([
      ['a pre whose text starts with line feeds', '<p>edit</p>\n<pre>\n\n\nx</pre>', null, null, 'p', '<p>edit{a}</p>\n<pre>\n\n\nx</pre>'],
      ['a textarea whose text starts with line feeds', '<p>edit</p>\n<textarea>\n\n\nx</textarea>', null, null, 'p', '<p>edit{a}</p>\n<textarea>\n\n\nx</textarea>'],
      ['a listing whose text starts with line feeds', '<p>edit</p>\n<listing>\n\n\nx</listing>', null, null, 'p', '<p>edit{a}</p>\n<listing>\n\n\nx</listing>'],
      ['a plaintext', '<p>edit</p>\n<plaintext>ab', null, null, 'p', '<p>edit{a}</p>\n<plaintext>ab'],
      [
        'a line break Enter put into an xmp',
        '<p>x</p><xmp>ab</xmp><p>end</p>',
        null,
        ['xmp', [{ press: 'Enter' }]],
        'p >> nth=-1',
        '<p>x</p><xmp>ab</xmp><xmp><br></xmp><p>end{a}</p>',
      ],
      [
        'an HTML mglyph the parser would make a MathML one',
        '<math><mtext><table><mglyph>s</mglyph></table></mtext></math><p>edit</p>',
        null,
        null,
        'p',
        '<math><mtext><mglyph>s</mglyph><table></table></mtext></math><p>edit{a}</p>',
      ],
      ['an is attribute deleted in the code box', '<p is="x-a">t</p><p>edit</p>', [2, 11], null, 'p >> nth=1', '<p>t</p><p>edit{a}</p>'],
      [
        'carriage returns written as character references',
        '<p title="t&#13;u">cr&#13;in text</p><pre>&#13;x</pre><textarea>&#13;t</textarea><p>edit</p>',
        null,
        null,
        'p >> nth=-1',
        '<p title="t&#13;u">cr&#13;in text</p><pre>&#13;x</pre><textarea>&#13;t</textarea><p>edit{a}</p>',
      ],
    ])('with %s, typed in again and again', async (_name, bio, code, first, at, after) => {
      const page = await editorPage(bio, 'both');
      const frame = await loadedPreviewFrame(page);
      await expectShowsParse(page);
      if (code) {
        await selectInCode(page, ...code);
        await press(page, ['{Backspace}']);
        await expectShowsParse(page);
        // The frame's own serialisation too: no element in it keeps an « is » value the bio lost.
        await expectShowsBio(page, frame);
      }
      const steps: Step[] = [...(first ? [first] : []), typeAt(at), typeAt(at), typeAt(at), typeAt(at)];
      let typed = 0;
      for (const [selector, keys] of steps) {
        await frame.click(selector);
        await page.keyboard.press('End');
        await pressInPreview(page, keys);
        if (keys.some((key) => 'type' in key)) typed++;
        // The bio takes the keystroke and nothing else, and the frame shows what the bio says.
        await expect.poll(() => bioValue(page)).toBe(after.replace('{a}', 'a'.repeat(typed)));
        await expectShowsParse(page);
      }
    });

    it.each([1, 2, 3, 4])('over a seeded run of edits typed, pressed and pasted in the preview (seed %i)', async (seed) => {
      const page = await editorPage(PREVIEW_START_BIO, 'preview');
      const frame = await loadedPreviewFrame(page);
      await expectShowsParse(page);
      // The first edit writes the bio as the frame's markup says it; what no markup can say (the
      // HTML mglyph) is then shown as the bio says it.
      await frame.click('p');
      await page.keyboard.press('End');
      await page.keyboard.type('a');
      await expectShowsParse(page);
      // Each edit takes one round trip to ready it and one to check it (more only while the
      // frame catches up): the checks run in the page.
      const outcome = (): Promise<EditOutcome> =>
        page.evaluate((url) => {
          const bio = (window as unknown as PageWindow).__bio!;
          return (window as unknown as PageWindow).__modules[url].editOutcome(bio.value(), bio.reports().at(-1));
        }, TREE_URL);
      let step = 0;
      for (const edit of randomPreviewEdits(seed, 80)) {
        await page.evaluate(
          ({ url, which, where }) => (window as unknown as PageWindow).__modules[url].startEdit(which, where),
          { url: TREE_URL, which: edit.which, where: edit.where },
        );
        await pressInPreview(page, edit.keys);
        const context = `step ${step}: ${JSON.stringify(edit.keys)}`;
        let done: EditOutcome | undefined;
        await expect.poll(async () => (done = await outcome()).differs, { message: context }).toBeNull();
        const { caret, head, missing } = done as Extract<EditOutcome, { differs: null }>;
        // The caret is at the character where the engine's edit left it (unless bringing the
        // frame to the bio changed the text: markup typed into raw text that ends it).
        if (caret) expect(caret.now, context).toBe(caret.engine);
        // The parts of the body before and after the edited one (and its neighbours with text,
        // which Backspace and Delete may join it with) show what they showed, in their order.
        if (head) expect(head.after, context).toEqual(head.before);
        expect(missing, context).toEqual([]);
        step++;
      }
    }, LONG_TEST_LIMIT_MS);
  });

  describe('keys typed in the preview land at the caret', () => {
    /** A step: keys pressed in the preview, then the bio they give. */
    type Step = readonly [keys: readonly PreviewKey[], bio: string];
    const letters = (bio: (typed: string) => string): Step[] =>
      ['a', 'ab', 'abc'].map((typed) => [[{ type: typed.at(-1)! }], bio(typed)]);

    it.each<[name: string, bio: string, at: string, steps: readonly Step[]]>([
      [
        'after a link, where the next text starts',
        '<p><a href="#x">link</a> more</p>',
        'p',
        [[[{ press: 'Home' }, ...Array<PreviewKey>(4).fill({ press: 'ArrowRight' })], '<p><a href="#x">link</a> more</p>'], ...letters((t) => `<p><a href="#x">link</a>${t} more</p>`)],
      ],
      [
        'after a line break in a paragraph that keeps white space',
        '<p style="white-space:pre-wrap">first line</p><p>other</p>',
        'p',
        [[[{ press: 'End' }, { press: 'Shift+Enter' }], '<p style="white-space:pre-wrap">first line\n\n</p><p>other</p>'], ...letters((t) => `<p style="white-space:pre-wrap">first line\n${t}</p><p>other</p>`)],
      ],
      [
        'after a line break in a listing',
        '<listing>first line</listing><p>other</p>',
        'listing',
        [[[{ press: 'End' }, { press: 'Shift+Enter' }], '<listing>first line\n\n</listing><p>other</p>'], ...letters((t) => `<listing>first line\n${t}</listing><p>other</p>`)],
      ],
      [
        'after a pasted line feed',
        '<p>hello world</p>',
        'p',
        [
          [[{ press: 'Home' }, ...Array<PreviewKey>(5).fill({ press: 'ArrowRight' }), { paste: 'a\nb', html: false }], '<p>helloa</p><p>b world</p>'],
          ...letters((t) => `<p>helloa</p><p>b${t} world</p>`),
        ],
      ],
    ])('%s', async (_name, bio, at, steps) => {
      const page = await editorPage(bio, 'both');
      const frame = await loadedPreviewFrame(page);
      await frame.click(at);
      for (const [keys, want] of steps) {
        await pressInPreview(page, keys);
        await expect.poll(() => bioValue(page)).toBe(want);
        await expectShowsParse(page);
      }
    });
  });

  describe('an edit inside a table cell keeps the table as the user had it', () => {
    const reportCount = (page: Page): Promise<number> => page.evaluate(() => (window as unknown as PageWindow).__bio!.reports().length);

    it.each(CELL_EDITS)('%s', async (_name, [text, offset], steps) => {
      const page = await editorPage(CELL_EDIT_START, 'both');
      const frame = await loadedPreviewFrame(page);
      await importInPage(page, TREE_URL);
      await frame.click('td');
      await frame.evaluate(
        ([text, offset]) => {
          const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
          let node = walker.nextNode();
          while (node && (node as Text).data !== text) node = walker.nextNode();
          document.getSelection()!.collapse(node, offset);
        },
        [text, offset] as const,
      );
      // Each key is one change of the bio, and the frame shows what the bio says.
      for (const [keys, cell] of steps) {
        const before = await reportCount(page);
        await pressInPreview(page, keys);
        await expect.poll(() => bioValue(page)).toBe(withCell(cell));
        await expectShowsParse(page);
        expect(await reportCount(page)).toBe(before + keys.length);
      }
      // Ctrl+Z takes back the last step (the last paste, or the keys typed after one) in one
      // change, and nothing outside the cell moves.
      const before = await reportCount(page);
      await page.keyboard.press('Control+Z');
      await expect.poll(() => reportCount(page)).toBe(before + 1);
      await expectShowsParse(page);
      expect(await bioValue(page)).toBe(undoneTo(steps));
    });
  });

  describe('opening a disclosure in the preview is not an edit', () => {
    const openIn = (page: Page): Promise<boolean[]> =>
      page.evaluate(() =>
        Array.from(
          document.querySelector<HTMLIFrameElement>('[data-testid="bio-preview"]')!.contentDocument!.querySelectorAll('details'),
          (d) => d.open,
        ),
      );
    /** Time for a write the click might cause to reach the bio: two frames and a moment. */
    const settle = (page: Page): Promise<void> =>
      page.evaluate(() => new Promise<void>((r) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(r, 200)))));

    it.each<[name: string, bio: string, clicks: readonly boolean[]]>([
      ['a closed one opened, closed and opened again', '<details><summary>More</summary><p>hidden</p></details><p>edit</p>', [true, false, true]],
      // Opened again, its « open » attribute comes last in the frame: the bio keeps its place.
      ['an open one closed and opened again', '<details class="a" open="" id="b"><summary>More</summary><p>shown</p></details><p>edit</p>', [false, true]],
    ])('%s', async (_name, bio, clicks) => {
      const page = await editorPage(bio, 'both');
      const frame = await loadedPreviewFrame(page);
      for (const open of clicks) {
        await frame.click('summary');
        await expect.poll(() => openIn(page)).toEqual([open]);
        await settle(page);
        expect(await bioValue(page)).toBe(bio);
      }
      // An edit typed inside the open one and one after it: the text, and « open » as the bio has it.
      const inside = (await frame.textContent('details p'))!;
      const edited = bio.replace(`${inside}</p>`, `${inside}x</p>`);
      await frame.click('details p');
      await page.keyboard.press('End');
      await page.keyboard.type('x');
      await expect.poll(() => bioValue(page)).toBe(edited);
      await frame.click('p >> nth=-1');
      await page.keyboard.press('End');
      await page.keyboard.type('y');
      await expect.poll(() => bioValue(page)).toBe(edited.replace('edit</p>', 'edity</p>'));
      expect(await openIn(page)).toEqual([true]);
      // A change of the bio elsewhere, pasted in the code box, leaves it as the user left it.
      await selectInCode(page, 0, 0);
      await press(page, ['[<p>z</p>]']);
      await expect.poll(() => frame.evaluate(() => document.body.firstElementChild?.outerHTML)).toBe('<p>z</p>');
      expect(await openIn(page)).toEqual([true]);
      // Closed in the preview, it is closed there only.
      await frame.click('summary');
      await expect.poll(() => openIn(page)).toEqual([false]);
      await settle(page);
      expect(await bioValue(page)).toBe(`<p>z</p>${edited.replace('edit</p>', 'edity</p>')}`);
    });
  });
});
