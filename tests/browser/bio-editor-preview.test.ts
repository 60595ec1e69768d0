// The bio editor's editable preview in Chromium: a frame that runs none of the bio's script, and
// the two-way sync between the frame's body and the bio.
import type { Page } from 'playwright-core';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import type { BioEditorPage, mountBioEditor, mountPreview, PreviewPage } from './fixtures/bioEditorPage';
import { loadedPreviewFrame } from './fixtures/bioPreviewFrame';
import { importInPage } from './fixtures/pageModules';
import { useBrowser } from './harness';

const FIXTURE_URL = '/@fs' + fileURLToPath(new URL('./fixtures/bioEditorPage.tsx', import.meta.url));

type PageWindow = Window & {
  __modules: Record<string, { mountBioEditor: typeof mountBioEditor; mountPreview: typeof mountPreview }>;
  __bio: BioEditorPage;
  __preview: PreviewPage;
  __ran: string[];
};

/** A page whose animation frames wait in `__frames` while `requestAnimationFrame` is replaced. */
type FramesHeld = PageWindow & { __frames: FrameRequestCallback[]; __raf: typeof requestAnimationFrame };

const HOSTILE_BIO = [
  '<p>visible</p>',
  '<script>parent.__ran.push("script")</script>',
  '<img src="data:," onerror="parent.__ran.push(\'onerror\')">',
  '<svg onload="parent.__ran.push(\'onload\')"></svg>',
  '<a id="js" href="javascript:parent.__ran.push(\'link\')">go</a>',
  '<a id="away" href="data:text/html,away">away</a>',
  '<iframe srcdoc="<script>parent.parent.__ran.push(\'srcdoc\')</script>"></iframe>',
  '<form action="javascript:parent.__ran.push(\'form\')"><button id="send">send</button></form>',
].join('\n');

describe('editable bio preview in Chromium', () => {
  const fx = useBrowser();

  async function editorPage(bio: string, mode: string, janitor = false): Promise<Page> {
    const page = await fx.newPage();
    await page.evaluate((mode) => localStorage.setItem('quorvel-bio-view-mode', mode), mode);
    await importInPage(page, FIXTURE_URL);
    await page.evaluate(
      ({ url, bio, janitor }) => {
        const w = window as unknown as PageWindow;
        w.__ran = [];
        const container = document.createElement('div');
        container.style.width = '1200px';
        document.body.append(container);
        w.__bio = w.__modules[url].mountBioEditor(container, bio, janitor);
      },
      { url: FIXTURE_URL, bio, janitor },
    );
    return page;
  }

  async function previewPage(
    html: string,
    { echo = true, change, editable = true }: { echo?: boolean; change?: string; editable?: boolean } = {},
  ): Promise<Page> {
    const page = await fx.newPage();
    await importInPage(page, FIXTURE_URL);
    await page.evaluate(
      ({ url, html, echo, change, editable }) => {
        const w = window as unknown as PageWindow;
        w.__preview = w.__modules[url].mountPreview(document.body, html, echo, editable);
        // A change in the same task as the frame's creation reaches it before it has loaded.
        if (change !== undefined) w.__preview.setHtml(change);
      },
      { url: FIXTURE_URL, html, echo, change, editable },
    );
    return page;
  }

  const bioValue = (page: Page): Promise<string> => page.evaluate(() => (window as unknown as PageWindow).__bio.value());
  const reports = (page: Page): Promise<readonly string[]> =>
    page.evaluate(() => (window as unknown as PageWindow).__preview.reports());

  it('is sandboxed with allow-same-origin alone and runs none of the bio\'s script', async () => {
    const page = await editorPage(HOSTILE_BIO, 'preview');
    const frameElement = page.getByTestId('bio-preview');
    expect(await frameElement.getAttribute('sandbox')).toBe('allow-same-origin');
    expect(await frameElement.getAttribute('title')).toBe('Bio preview');
    const frame = await loadedPreviewFrame(page);
    await frame.evaluate(() => {
      document.getElementById('js')?.click();
      document.getElementById('away')?.click();
      document.getElementById('send')?.click();
    });
    // A control frame that may run script shows that the probe would see a script that ran.
    await page.evaluate(() => {
      const control = document.createElement('iframe');
      control.sandbox.add('allow-scripts', 'allow-same-origin');
      control.srcdoc = '<script>parent.__ran.push("control")</script>';
      document.body.append(control);
    });
    await page.waitForFunction(() => (window as unknown as PageWindow).__ran.length > 0);
    await page.waitForTimeout(200);
    expect(await frame.evaluate(() => document.body.innerText)).toContain('visible');
    expect(await page.evaluate(() => (window as unknown as PageWindow).__ran)).toEqual(['control']);
    expect(await bioValue(page)).toBe(HOSTILE_BIO);
  });

  it.each([
    [false, 'rgb(26, 26, 26)'],
    [true, 'rgb(26, 16, 40)'],
  ])('shows the bio as a page (JanitorAI colours: %s)', async (janitor, background) => {
    const page = await editorPage('<p>hi</p>', 'both', janitor);
    const frame = await loadedPreviewFrame(page);
    expect(await frame.evaluate(() => getComputedStyle(document.body).backgroundColor)).toBe(background);
    expect(await frame.evaluate(() => document.body.spellcheck)).toBe(false);
  });

  it('sends an edit in the preview-only view to the bio, which the code view then shows', async () => {
    const page = await editorPage('<p>hello</p>', 'preview');
    const frame = await loadedPreviewFrame(page);
    await frame.click('p');
    await page.keyboard.press('End');
    await page.keyboard.type(' world');
    await expect.poll(() => bioValue(page)).toBe('<p>hello world</p>');
    await page.getByTestId('view-both').click();
    expect(await page.getByTestId('bio-input').inputValue()).toBe('<p>hello world</p>');
  });

  it('gives the bio each letter typed in the preview at once, and the code box once typing pauses', async () => {
    const page = await editorPage('<p>hello</p>', 'both');
    const frame = await loadedPreviewFrame(page);
    await frame.click('p');
    await page.keyboard.press('End');
    await page.keyboard.type(' world');
    await expect.poll(() => bioValue(page)).toBe('<p>hello world</p>');
    await expect.poll(() => page.getByTestId('bio-input').inputValue()).toBe('<p>hello world</p>');
    expect(await page.getByTestId('bio-counter').textContent()).toBe('18 chars · 1 lines');
  });

  it('shows the newest bio in the code box as soon as it takes the focus, so typing there keeps the preview edits', async () => {
    const page = await editorPage('<p>hello</p>', 'both');
    const frame = await loadedPreviewFrame(page);
    await frame.click('p');
    await page.keyboard.press('End');
    await page.keyboard.type(' world');
    // At once, before the code box has followed the preview: click it and type at its end.
    await page.getByTestId('bio-input').click();
    await page.keyboard.press('Control+End');
    await page.keyboard.type('<p>more</p>');
    await expect.poll(() => bioValue(page)).toBe('<p>hello world</p><p>more</p>');
    expect(await page.getByTestId('bio-input').inputValue()).toBe('<p>hello world</p><p>more</p>');
  });

  it('keeps every keystroke typed fast, whether or not the bio echoes back', async () => {
    for (const echo of [true, false]) {
      const page = await previewPage('<p>a</p>', { echo });
      const frame = await loadedPreviewFrame(page);
      await frame.click('p');
      await page.keyboard.press('End');
      await page.keyboard.type('bcdefgh', { delay: 0 });
      await expect.poll(() => frame.evaluate(() => document.body.innerHTML)).toBe('<p>abcdefgh</p>');
      expect((await reports(page)).at(-1)).toBe('<p>abcdefgh</p>');
    }
  });

  it('stays on the bio when a link in a preview that is not editable is followed', async () => {
    const page = await previewPage('<p>bio</p><a id="away" href="data:text/html,away">away</a>', { editable: false });
    // Loaded and set up: spell checking is switched off on load.
    await page.waitForFunction(
      () => document.querySelector<HTMLIFrameElement>('[data-testid="bio-preview"]')?.contentDocument?.body?.spellcheck === false,
    );
    const doc = (): Promise<string | null> =>
      page.evaluate(() => {
        try {
          return document.querySelector<HTMLIFrameElement>('[data-testid="bio-preview"]')!.contentDocument?.body?.innerHTML ?? null;
        } catch {
          return 'left the preview';
        }
      });
    await expect.poll(doc).toContain('<p>bio</p>');
    expect(await page.evaluate(() => document.querySelector<HTMLIFrameElement>('[data-testid="bio-preview"]')!.contentDocument!.body.isContentEditable)).toBe(false);
    await page.evaluate(() =>
      document.querySelector<HTMLIFrameElement>('[data-testid="bio-preview"]')!.contentDocument!.getElementById('away')!.click(),
    );
    await page.waitForTimeout(500);
    expect(await doc()).toContain('<p>bio</p>');
  });

  it('takes a bio that changed before the frame loaded', async () => {
    const page = await previewPage('<p>first</p>', { change: '<p>second</p>' });
    const frame = await loadedPreviewFrame(page);
    expect(await frame.evaluate(() => document.body.innerHTML)).toBe('<p>second</p>');
  });

  it('replaces the body on an outside change even while the frame has the focus', async () => {
    const page = await previewPage('<p>mine</p>');
    const frame = await loadedPreviewFrame(page);
    await frame.click('p');
    expect(await frame.evaluate(() => document.hasFocus())).toBe(true);
    await page.evaluate(() => (window as unknown as PageWindow).__preview.setHtml('<p>newer</p>'));
    await expect.poll(() => frame.evaluate(() => document.body.innerHTML)).toBe('<p>newer</p>');
    await page.keyboard.type('!');
    await expect.poll(async () => (await reports(page)).at(-1)).toBe('<p>newer!</p>');
  });

  it('a keystroke in the frame right after an outside change edits the newer bio', async () => {
    const page = await previewPage('<p>mine</p>');
    const frame = await loadedPreviewFrame(page);
    await frame.click('p');
    // The change and the keystroke in one task: the frame has had no paint to follow the change.
    await frame.evaluate(() => {
      (window.parent as unknown as PageWindow).__preview.setHtml('<p>newer</p>');
      document.body.dispatchEvent(new KeyboardEvent('keydown', { key: '!', bubbles: true }));
      document.execCommand('insertText', false, '!');
    });
    await expect.poll(async () => (await reports(page)).at(-1)).toBe('<p>newer!</p>');
  });

  it.each([
    ['once the page paints', false],
    ['at the next keystroke, before the page paints', true],
  ])('goes back to the bio it was edited from when that comes back, %s', async (_when, typedFirst) => {
    const page = await previewPage('<p>mine</p>');
    const frame = await loadedPreviewFrame(page);
    await frame.click('p');
    await page.keyboard.press('End');
    // No frame of the page's runs meanwhile: its edit, and the bio it came from handed in again
    // (from the code box, say), both come before the page paints.
    await page.evaluate(() => {
      const w = window as unknown as FramesHeld;
      w.__frames = [];
      w.__raf = w.requestAnimationFrame.bind(w);
      w.requestAnimationFrame = (callback) => w.__frames.push(callback);
    });
    await page.keyboard.type('!');
    await expect.poll(async () => (await reports(page)).at(-1)).toBe('<p>mine!</p>');
    await page.evaluate(() => (window as unknown as PageWindow).__preview.setHtml('<p>mine</p>'));
    if (typedFirst) await page.keyboard.type('?');
    await page.evaluate(() => {
      const w = window as unknown as FramesHeld;
      w.requestAnimationFrame = w.__raf;
      for (const callback of w.__frames.splice(0)) callback(performance.now());
    });
    if (!typedFirst) {
      await expect.poll(() => frame.evaluate(() => document.body.innerHTML)).toBe('<p>mine</p>');
      await page.keyboard.type('?');
    }
    await expect.poll(async () => (await reports(page)).at(-1)).toBe('<p>mine?</p>');
    expect(await frame.evaluate(() => document.body.innerHTML)).toBe('<p>mine?</p>');
  });

  it('gives an already-serialised bio back unchanged but for the keystroke', async () => {
    const raw = '<p class=x title="a &quot; b">Tom &amp; Jerry&nbsp;&lt;3 <br/>“hi”<img src=a.png alt=""></p>\n<div>end</div>';
    const page = await previewPage(raw);
    const frame = await loadedPreviewFrame(page);
    const serialised = await frame.evaluate(() => document.body.innerHTML);
    await page.evaluate((html) => (window as unknown as PageWindow).__preview.setHtml(html), serialised);
    await frame.click('div');
    await page.keyboard.press('End');
    await page.keyboard.type('Z');
    await expect.poll(async () => (await reports(page)).length).toBe(1);
    const [report] = await reports(page);
    expect(report).toBe(serialised.replace('end</div>', 'endZ</div>'));
  });
});
