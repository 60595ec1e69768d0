// The bio editor in Chromium: bands as the text box wraps, the section indicator, link navigation,
// the validator's repairs, the templates menu, bio JSON files and the stored view choices.
import type { Dialog, Page } from 'playwright-core';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import type { BioEditorPage, mountBioEditor } from './fixtures/bioEditorPage';
import { importInPage } from './fixtures/pageModules';
import { downloadedBytes, useBrowser } from './harness';

const FIXTURE_URL = '/@fs' + fileURLToPath(new URL('./fixtures/bioEditorPage.tsx', import.meta.url));
const APPROVED = 'https://ella.janitorai.com/media-approved/';

type PageWindow = Window & {
  __modules: Record<string, { mountBioEditor: typeof mountBioEditor }>;
  __bio: BioEditorPage;
};

describe('bio editor in Chromium', () => {
  const fx = useBrowser();

  async function editorPage(
    bio: string,
    { width = 900, storage = {} as Record<string, string> } = {},
  ): Promise<Page> {
    const page = await fx.newPage();
    await page.evaluate((entries) => {
      for (const [k, v] of Object.entries(entries)) localStorage.setItem(k, v);
    }, storage);
    await importInPage(page, FIXTURE_URL);
    await page.evaluate(
      ({ url, bio, width }) => {
        const w = window as unknown as PageWindow;
        const container = document.createElement('div');
        container.id = 'column';
        container.style.width = `${width}px`;
        container.style.padding = '8px';
        document.body.append(container);
        w.__bio = w.__modules[url].mountBioEditor(container, bio);
      },
      { url: FIXTURE_URL, bio, width },
    );
    return page;
  }

  const text = (page: Page, testId: string): Promise<string> =>
    page.getByTestId(testId).innerText();
  const bioValue = (page: Page): Promise<string> =>
    page.evaluate(() => (window as unknown as PageWindow).__bio.value());

  /** Answers the next dialogs in order: true accepts (with the prompt text when a string), false dismisses. */
  function answerDialogs(page: Page, answers: (boolean | string)[]): Dialog[] {
    const seen: Dialog[] = [];
    page.on('dialog', (dialog) => {
      seen.push(dialog);
      const answer = answers.shift();
      if (answer === undefined || answer === false) void dialog.dismiss();
      else void dialog.accept(typeof answer === 'string' ? answer : undefined);
    });
    return seen;
  }

  describe('section bands', () => {
    const longLine = '<p>' + 'word '.repeat(200) + 'x'.repeat(150) + '\tend</p>';
    const bio = ['<!-- Header -->', '<div>', longLine, longLine, '</div>', 'loose text', '<img src="a.png"><br>'].join('\n');

    it.each([320, 480, 760])('paint one band per row where the box wraps, at a column of %i px', async (width) => {
      const page = await editorPage(bio, { width, storage: { 'quorvel-bio-view-mode': 'html' } });
      const measure = (): Promise<{
        scrollHeight: number;
        clientHeight: number;
        mirrorHeight: number;
        boxWidth: number;
        mirrorWidth: number;
        bandCount: number;
        painted: number[];
        sections: number[];
      }> =>
        page.evaluate(() => {
          const box = document.querySelector<HTMLTextAreaElement>('[data-testid="bio-input"]')!;
          const mirror = document.querySelector<HTMLElement>('[data-testid="bio-mirror"]')!;
          return {
            scrollHeight: box.scrollHeight,
            clientHeight: box.clientHeight,
            mirrorHeight: mirror.offsetHeight,
            boxWidth: box.clientWidth,
            mirrorWidth: mirror.offsetWidth,
            bandCount: Number(mirror.dataset.bandCount),
            painted: [...mirror.querySelectorAll<HTMLElement>('[data-band-row]')].map((b) => b.offsetTop),
            // Line boxes per section, over all the mirror lines it spans.
            sections: [...mirror.querySelectorAll<HTMLElement>('[data-band-id]')].reduce<number[]>((n, s) => {
              const id = Number(s.dataset.bandId);
              n[id] = (n[id] ?? 0) + s.getClientRects().length;
              return n;
            }, []),
          };
        });
      const m = await measure();
      // Same width, same wrapping: the mirror is exactly as tall as the box's content.
      expect(m.mirrorWidth).toBe(m.boxWidth);
      expect(m.mirrorHeight).toBeGreaterThan(m.clientHeight);
      expect(m.mirrorHeight).toBe(m.scrollHeight);
      const totalRows = (m.scrollHeight - 16) / 20;
      // Every row but the comment's has a band; the last row holds two sections, so two bands.
      expect(m.bandCount).toBe(totalRows - 1 + 1);
      expect(m.sections[0]).toBeGreaterThan(3);
      // What can be seen is painted, row by row on the line grid.
      const rowTops = (from: number, to: number): number[] =>
        Array.from({ length: to - from }, (_, i) => 8 + (from + i) * 20);
      expect(m.painted.every((top) => (top - 8) % 20 === 0)).toBe(true);
      expect(m.painted).toEqual(expect.arrayContaining(rowTops(1, Math.floor(m.clientHeight / 20))));

      // Scrolled to the end, the last rows are painted where the box shows them.
      await page.getByTestId('bio-input').evaluate((box) => {
        box.scrollTop = box.scrollHeight;
      });
      await expect
        .poll(() => page.getByTestId('bio-section-bands').evaluate((layer) => layer.scrollTop))
        .toBe(m.scrollHeight - m.clientHeight);
      const end = await measure();
      const last = 8 + (totalRows - 1) * 20;
      expect(end.painted.filter((top) => top === last)).toHaveLength(2);
      expect(end.painted).toEqual(expect.arrayContaining(rowTops(totalRows - Math.floor(m.clientHeight / 20), totalRows)));
    });

    it('re-measures before paint, scrolls with the box and follows a narrower column', async () => {
      const page = await editorPage('', { width: 600, storage: { 'quorvel-bio-view-mode': 'html' } });
      const many = Array.from({ length: 40 }, (_, i) => `<p>line ${i}</p>`).join('\n');
      // Set and read in one task: React renders synchronously and the bands come from a layout
      // effect, so this is what the first paint shows.
      const rows = await page.evaluate((bio) => {
        (window as unknown as PageWindow).__bio.setValue(bio);
        return document.querySelectorAll('[data-band-row]').length;
      }, many);
      expect(rows).toBe(40);
      const offsets = await page.evaluate(() => {
        const box = document.querySelector<HTMLTextAreaElement>('[data-testid="bio-input"]')!;
        box.scrollTop = 200;
        box.dispatchEvent(new Event('scroll'));
        return [box.scrollTop, document.querySelector<HTMLElement>('[data-testid="bio-section-bands"]')!.scrollTop];
      });
      expect(offsets).toEqual([200, 200]);

      await page.evaluate(() => {
        (window as unknown as PageWindow).__bio.setValue('<p>' + 'abc '.repeat(400) + '</p>');
        document.getElementById('column')!.style.width = '300px';
      });
      await page.waitForFunction(() => {
        const box = document.querySelector<HTMLTextAreaElement>('[data-testid="bio-input"]')!;
        const mirror = document.querySelector<HTMLElement>('[data-testid="bio-mirror"]')!;
        return mirror.offsetWidth === box.clientWidth && mirror.offsetHeight === box.scrollHeight && box.scrollHeight > box.clientHeight;
      });
      const rowsNow = await page.evaluate(() => Number(document.querySelector<HTMLElement>('[data-testid="bio-mirror"]')!.dataset.bandCount));
      const expected = await page.evaluate(() => {
        const box = document.querySelector<HTMLTextAreaElement>('[data-testid="bio-input"]')!;
        return (box.scrollHeight - 16) / 20;
      });
      expect(rowsNow).toBe(expected);
    });

    it('grows with auto-grow instead of scrolling', async () => {
      const page = await editorPage(Array.from({ length: 30 }, (_, i) => `<p>${i}</p>`).join('\n'), {
        storage: { 'quorvel-bio-view-mode': 'html' },
      });
      const before = await page.getByTestId('bio-code-box').evaluate((e) => e.getBoundingClientRect().height);
      const after = await page.evaluate(() => {
        (window as unknown as PageWindow).__bio.setAutoGrow(true);
        const box = document.querySelector<HTMLTextAreaElement>('[data-testid="bio-input"]')!;
        const code = document.querySelector<HTMLElement>('[data-testid="bio-code-box"]')!;
        const counterRow = document.querySelector<HTMLElement>('[data-testid="bio-counter-row"]')!;
        return {
          height: code.getBoundingClientRect().height,
          text: box.getBoundingClientRect().height,
          counterRow: counterRow.getBoundingClientRect().height,
          unseen: box.scrollHeight - box.clientHeight,
        };
      });
      expect(before).toBe(384);
      // The text box holds every row; the counter's row and the two borders come on top.
      expect(after.text).toBe(30 * 20 + 16);
      expect(after.height).toBe(after.text + after.counterRow + 2);
      expect(after.unseen).toBe(0);
    });
  });

  describe('section indicator', () => {
    const bio = 'intro\n<!-- Panel -->\n<div>\n<p>a</p>\n</div>';

    it.each([
      [1, 'intro', 'lines 1–1', 0],
      [4, 'Panel', 'lines 3–5', 1],
    ])('caret on line %i names %s', async (line, label, lines, ringed) => {
      const page = await editorPage(bio, { storage: { 'quorvel-bio-view-mode': 'html' } });
      await page.getByTestId('bio-input').focus();
      await page.keyboard.press('Control+Home');
      for (let i = 1; i < line; i++) await page.keyboard.press('ArrowDown');
      await expect.poll(() => text(page, 'bio-section-indicator')).toContain(label);
      expect(await text(page, 'bio-section-indicator')).toContain(lines);
      const rings = await page.evaluate(() =>
        [...document.querySelectorAll<HTMLElement>('[data-band-row="section"]')].map((b) => b.style.boxShadow !== ''),
      );
      expect(rings.filter(Boolean).length).toBe(ringed === 0 ? 1 : 3);
    });

    it('says "No section" on a line no section spans, in the first edge colour', async () => {
      const page = await editorPage('<p>a</p>\n\n<p>b</p>', { storage: { 'quorvel-bio-view-mode': 'html' } });
      await page.getByTestId('bio-input').focus();
      await page.keyboard.press('Control+Home');
      await page.keyboard.press('ArrowDown');
      await expect.poll(() => text(page, 'bio-section-indicator')).toBe('No section');
      expect(await page.getByTestId('bio-section-swatch').evaluate((e) => getComputedStyle(e).backgroundColor)).toBe(
        'rgba(251, 146, 60, 0.75)',
      );
    });
  });

  describe('link navigation', () => {
    const links = (n: number): string =>
      Array.from({ length: n }, (_, i) => `<a href="https://x.org/${i}">${i}</a>`).join('\n');

    it('is disabled without links', async () => {
      const page = await editorPage('<p>none</p>');
      expect(await page.getByTestId('link-next').isDisabled()).toBe(true);
      expect(await page.getByTestId('link-prev').isDisabled()).toBe(true);
      expect(await text(page, 'bio-link-position')).toBe('0/0');
    });

    it('steps forward and back, wrapping, selecting each value', async () => {
      const page = await editorPage(links(5), { storage: { 'quorvel-bio-view-mode': 'html' } });
      const selected = (): Promise<string> =>
        page.evaluate(() => {
          const box = document.querySelector<HTMLTextAreaElement>('[data-testid="bio-input"]')!;
          return box.value.slice(box.selectionStart, box.selectionEnd);
        });
      await page.getByTestId('link-next').click();
      expect(await text(page, 'bio-link-position')).toBe('1/5');
      expect(await selected()).toBe('https://x.org/0');
      await page.getByTestId('link-prev').click();
      expect(await text(page, 'bio-link-position')).toBe('5/5');
      expect(await selected()).toBe('https://x.org/4');
      expect(await text(page, 'bio-active-link')).toMatch(/^LINK\s+https:\/\/x\.org\/4\s+line 5$/);
      expect(await page.evaluate(() => document.querySelector('[data-testid="bio-link-line"]')?.textContent)).toBe(
        'https://x.org/4',
      );
    });

    it.each([
      ['next from the first goes to the second', links(5), ['next', 'next'], '2/5', 'https://x.org/1', 2],
      ['next from the last wraps to the first', links(3), ['prev', 'next'], '1/3', 'https://x.org/0', 1],
      ['previous from the second goes to the first', links(3), ['next', 'next', 'prev'], '1/3', 'https://x.org/0', 1],
      ['a link after a blank line shows its own line', '<p>one</p>\n\n<a href="https://b.org/">b</a>', ['next'], '1/1', 'https://b.org/', 3],
      [
        'a link after blank lines and a wrapped line',
        '<p>' + 'long '.repeat(200) + '</p>\n\n\n<p><a href="https://a.org/">a</a> <img src="https://c.org/c.png"></p>',
        ['next', 'next'],
        '2/2',
        'https://c.org/c.png',
        4,
      ],
    ])('%s', async (_name, bio, steps, position, value, line) => {
      const page = await editorPage(bio, { storage: { 'quorvel-bio-view-mode': 'html' } });
      for (const step of steps) await page.getByTestId(`link-${step}`).click();
      expect(await text(page, 'bio-link-position')).toBe(position);
      const box = await page.getByTestId('bio-input').evaluate((box: HTMLTextAreaElement) => ({
        selected: box.value.slice(box.selectionStart, box.selectionEnd),
        caretLine: box.value.slice(0, box.selectionStart).split('\n').length,
      }));
      expect(box).toEqual({ selected: value, caretLine: line });
      expect(await text(page, 'bio-active-link')).toContain(`line ${line}`);
      expect(await page.evaluate(() => document.querySelector('[data-testid="bio-link-line"]')?.textContent)).toBe(value);
    });

    it('selects the URL of a bio imported with CR LF line ends', async () => {
      const bio = '<p>one</p>\r\n<p>two</p>\r\n<img src="' + APPROVED + 'x.png">\r\n<a href="">e</a>';
      const page = await editorPage(bio, { storage: { 'quorvel-bio-view-mode': 'html' } });
      await page.getByTestId('link-next').click();
      const got = await page.evaluate(() => {
        const box = document.querySelector<HTMLTextAreaElement>('[data-testid="bio-input"]')!;
        return box.value.slice(box.selectionStart, box.selectionEnd);
      });
      expect(got).toBe(APPROVED + 'x.png');
      expect(await text(page, 'bio-active-link')).toMatch(/^IMAGE\s+https:\S+x\.png\s+line 3$/);
      await page.getByTestId('link-next').click();
      expect(await text(page, 'bio-active-link')).toMatch(/^LINK\s+\(empty\)\s+line 4\s+Empty link$/);
    });

    it('brings a far link a third of the way down the box', async () => {
      const bio = Array.from({ length: 80 }, (_, i) => (i === 60 ? '<a href="https://far.org/">far</a>' : `<p>${i}</p>`)).join('\n');
      const page = await editorPage(bio, { storage: { 'quorvel-bio-view-mode': 'html' } });
      await page.getByTestId('link-next').click();
      // Read after two frames, so any scroll the engine does for the selection has happened.
      const m = await page.evaluate(
        () =>
          new Promise<{ offset: number; third: number; scroll: number; layer: number }>((resolve) =>
            requestAnimationFrame(() =>
              requestAnimationFrame(() => {
                const box = document.querySelector<HTMLTextAreaElement>('[data-testid="bio-input"]')!;
                const layer = document.querySelector<HTMLElement>('[data-testid="bio-section-bands"]')!;
                const span = document.querySelector<HTMLElement>('[data-testid="bio-link-line"]')!;
                resolve({
                  offset: span.getBoundingClientRect().top - box.getBoundingClientRect().top,
                  third: box.clientHeight / 3,
                  scroll: box.scrollTop,
                  layer: layer.scrollTop,
                });
              }),
            ),
          ),
      );
      expect(m.scroll).toBeGreaterThan(0);
      expect(m.layer).toBe(m.scroll);
      expect(Math.abs(m.offset - m.third)).toBeLessThan(20);
    });

    it('in the preview-only view changes only the index and the chip', async () => {
      const page = await editorPage(links(3), { storage: { 'quorvel-bio-view-mode': 'preview' } });
      const before = await bioValue(page);
      await page.getByTestId('link-next').click();
      await page.getByTestId('link-next').click();
      expect(await text(page, 'bio-link-position')).toBe('2/3');
      expect(await text(page, 'bio-active-link')).toContain('https://x.org/1');
      expect(await page.evaluate(() => document.activeElement?.getAttribute('data-testid'))).toBe('link-next');
      expect(await bioValue(page)).toBe(before);
    });
  });

  describe('validator', () => {
    it('is absent for an empty bio and a clean one', async () => {
      const page = await editorPage('');
      expect(await page.getByTestId('bio-validator').count()).toBe(0);
      await page.evaluate(() => (window as unknown as PageWindow).__bio.setValue('<p>ok</p>'));
      expect(await page.getByTestId('bio-validator').count()).toBe(0);
    });

    it('cleans up indents and blank lines in one click', async () => {
      const indented = Array.from({ length: 12 }, (_, i) => ` <p>${i}</p>`).join('\n') + '\n\n<img src="">';
      const page = await editorPage(indented);
      const panel = await text(page, 'bio-validator');
      expect(panel).toContain('3 issues in this bio');
      expect(panel).toContain('(lines 1, 2, 3, 4, 5, 6, 7, 8, 9, 10…)');
      expect(panel).toContain('(line 13)');
      expect(panel).toContain('(empty src)');
      expect(panel).toContain(`copy the link that starts with ${APPROVED}.`);
      expect(await page.getByTestId('straighten-quotes-button').count()).toBe(0);
      await page.getByTestId('clean-up-button').click();
      expect(await bioValue(page)).toBe(Array.from({ length: 12 }, (_, i) => `<p>${i}</p>`).join('\n') + '\n<img src="">');
      await expect.poll(() => text(page, 'bio-validator')).toContain('1 issue in this bio');
    });

    it('straightens quotes without breaking an attribute', async () => {
      const page = await editorPage('<p title="She said \u201cno\u201d">It\u2019s \u201cfine\u201d</p>');
      expect(await page.getByTestId('clean-up-button').count()).toBe(0);
      await page.getByTestId('straighten-quotes-button').click();
      const bio = await bioValue(page);
      expect(bio).toBe('<p title="She said &quot;no&quot;">It\'s "fine"</p>');
      const title = await page.evaluate((html) => {
        const t = document.createElement('template');
        t.innerHTML = html;
        return [t.content.firstElementChild?.getAttribute('title'), t.content.firstElementChild?.attributes.length];
      }, bio);
      expect(title).toEqual(['She said "no"', 1]);
      // The checks follow the bio a paint later.
      await expect.poll(() => page.getByTestId('bio-validator').count()).toBe(0);
    });
  });

  describe('templates menu', () => {
    it('inserts the starter into an empty bio without asking, and closes', async () => {
      const page = await editorPage('');
      const dialogs = answerDialogs(page, []);
      await page.getByTestId('insert-template-button').click();
      await page.getByText('Starter template').click();
      expect(dialogs).toHaveLength(0);
      expect(await bioValue(page)).toMatch(/^<p style="color:ACCENT_COLOR;.*made with QUORVEL<\/p>$/s);
      expect(await page.getByTestId('bio-templates-menu').count()).toBe(0);
    });

    it('asks before replacing a bio of one space; no keeps it and the menu open', async () => {
      const page = await editorPage(' ');
      const dialogs = answerDialogs(page, [false, true]);
      await page.getByTestId('insert-template-button').click();
      await page.getByTestId('insert-starter-template').click();
      await expect.poll(() => dialogs.length).toBe(1);
      expect(dialogs[0].message()).toBe('Replace the current bio with this template?');
      expect(await bioValue(page)).toBe(' ');
      expect(await page.getByTestId('bio-templates-menu').count()).toBe(1);
      await page.getByTestId('insert-starter-template').click();
      await expect.poll(() => bioValue(page)).toContain('Hook line');
    });

    it('saves, lists, inserts and deletes a template; a blank bio saves nothing', async () => {
      // Stored entries that cannot be shown are not listed, but are written back with the rest.
      const unshown = JSON.stringify([null, { id: 1, name: 'bad', html: 'x' }, 'text']);
      const page = await editorPage('  \n', { storage: { 'quorvel-bio-templates': unshown } });
      const dialogs = answerDialogs(page, [true, '  Mine  ', true, true]);
      await page.getByTestId('insert-template-button').click();
      await page.getByTestId('save-bio-template').click();
      await expect.poll(() => dialogs.map((d) => d.message())).toEqual(['Nothing to save - the bio is empty.']);

      await page.evaluate(() => (window as unknown as PageWindow).__bio.setValue('<p>saved</p>'));
      await page.getByTestId('save-bio-template').click();
      await expect.poll(() => dialogs.length).toBe(2);
      expect(dialogs[1].type()).toBe('prompt');
      expect(dialogs[1].message()).toBe('Template name:');
      expect(await page.getByTestId('bio-templates-menu').count()).toBe(0);
      await page.getByTestId('insert-template-button').click();
      const row = page.getByRole('menuitem', { name: 'Mine' });
      expect(await row.getAttribute('title')).toBe('Mine');

      await page.evaluate(() => (window as unknown as PageWindow).__bio.setValue('other'));
      await row.click();
      await expect.poll(() => bioValue(page)).toBe('<p>saved</p>');

      await page.getByTestId('insert-template-button').click();
      await page.getByRole('button', { name: 'Delete template Mine' }).click();
      await expect.poll(() => dialogs.length).toBe(4);
      expect(dialogs[3].message()).toBe('Delete template "Mine"?');
      await expect.poll(() => page.getByRole('menuitem', { name: 'Mine' }).count()).toBe(0);
      expect(await page.getByTestId('bio-templates-menu').count()).toBe(1);
      expect(await page.evaluate(() => localStorage.getItem('quorvel-bio-templates'))).toBe(unshown);
    });

    it('tells the user when storage refuses a template', async () => {
      const page = await editorPage('<p>x</p>');
      await page.evaluate(() => {
        Storage.prototype.setItem = () => {
          throw new DOMException('full', 'QuotaExceededError');
        };
      });
      const dialogs = answerDialogs(page, ['name', true]);
      await page.getByTestId('insert-template-button').click();
      await page.getByTestId('save-bio-template').click();
      await expect.poll(() => dialogs.length).toBe(2);
      expect(dialogs[1].message()).toMatch(/not saved/);
      expect(await page.locator('[data-testid^="insert-template-tpl-"]').count()).toBe(0);
    });
  });

  describe('bio JSON files', () => {
    it('exports the bio as bio-export.json; a blank bio is refused', async () => {
      const page = await editorPage(' \n');
      const dialogs = answerDialogs(page, [true]);
      await page.getByTestId('export-bio-json').click();
      await expect.poll(() => dialogs.map((d) => d.message())).toEqual(['Nothing to export - the bio is empty.']);
      await page.evaluate(() => (window as unknown as PageWindow).__bio.setValue('<p>bio</p>'));
      const [download] = await Promise.all([page.waitForEvent('download'), page.getByTestId('export-bio-json').click()]);
      expect(download.suggestedFilename()).toBe('bio-export.json');
      const file = JSON.parse((await downloadedBytes(download)).toString('utf8'));
      expect(Object.keys(file)).toEqual(['format', 'version', 'exportedAt', 'bio']);
      expect(file.bio).toBe('<p>bio</p>');
    });

    it.each([
      ['a bio into an empty one, without asking', '', JSON.stringify({ bio: '<p>new</p>' }), [], '<p>new</p>'],
      ['html when bio is no text', '', JSON.stringify({ bio: 3, html: '<p>h</p>' }), [], '<p>h</p>'],
      ['over a bio of one space, after a yes', ' ', JSON.stringify({ bio: 'b' }), ['Replace the current bio with the imported one?'], 'b'],
      ['nothing from plain text', 'old', 'not json', ['Could not parse this file as JSON.'], 'old'],
      ['nothing from an array', 'old', '[]', ['No bio HTML found in this JSON file.'], 'old'],
    ])('imports %s', async (_name, bio, file, messages, result) => {
      const page = await editorPage(bio);
      const dialogs = answerDialogs(page, [true]);
      const input = page.getByTestId('import-bio-json-input');
      await input.setInputFiles({ name: 'bio.json', mimeType: 'application/json', buffer: Buffer.from(file) });
      await expect.poll(() => bioValue(page)).toBe(result);
      await expect.poll(() => dialogs.map((d) => d.message())).toEqual(messages);
      // Cleared after every pick, so the same file can be picked again.
      expect(await input.evaluate((e: HTMLInputElement) => e.value)).toBe('');
    });
  });

  describe('stored view choices', () => {
    it.each([
      ['Builder', 'split', 'code', 'both'],
      ['builder', 'html', 'builder', 'html'],
      ['{"tab":1}', 'PREVIEW', 'code', 'both'],
    ])('tab %j and view %j open %s and %s', async (tab, mode, openTab, openMode) => {
      const page = await editorPage('<p>x</p>', { storage: { 'quorvel-bio-tab': tab, 'quorvel-bio-view-mode': mode } });
      expect(await page.getByTestId(`tab-${openTab}`).getAttribute('aria-selected')).toBe('true');
      if (openTab === 'code') {
        expect(await page.getByTestId(`view-${openMode}`).getAttribute('aria-pressed')).toBe('true');
      }
      expect(await page.evaluate(() => [localStorage.getItem('quorvel-bio-tab'), localStorage.getItem('quorvel-bio-view-mode')])).toEqual([
        openTab,
        openMode,
      ]);
    });

    it('opens with the defaults when storage is unavailable, and switches all the same', async () => {
      const page = await fx.newPage();
      await page.evaluate(() => {
        Storage.prototype.getItem = () => {
          throw new DOMException('denied', 'SecurityError');
        };
        Storage.prototype.setItem = Storage.prototype.getItem;
      });
      await importInPage(page, FIXTURE_URL);
      await page.evaluate((url) => {
        const w = window as unknown as PageWindow;
        w.__bio = w.__modules[url].mountBioEditor(document.body, '<p>x</p>');
      }, FIXTURE_URL);
      expect(await page.getByTestId('view-both').getAttribute('aria-pressed')).toBe('true');
      await page.getByTestId('view-html').click();
      expect(await page.getByTestId('view-html').getAttribute('aria-pressed')).toBe('true');
      expect(await page.getByTestId('bio-preview').count()).toBe(0);
      await page.getByTestId('tab-builder').click();
      expect(await page.getByTestId('bio-input').count()).toBe(0);
      await page.getByTestId('tab-code').click();
      expect(await page.getByTestId('bio-input').inputValue()).toBe('<p>x</p>');
    });
  });
});
