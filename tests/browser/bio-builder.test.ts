// The section builder in a real Chromium: adding and editing sections, reordering by the arrow
// buttons and by dragging a card's handle (and only that), applying to the bio, the compatibility
// test card, the sandboxed preview, and the user's own CSS staying inside its style attribute.
import type { Page } from 'playwright-core';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { COMPAT_CARD_HTML } from '../../web/bio/builder.fixtures';
import type { BioBuilderPage, mountBioBuilderPage } from './fixtures/bioBuilderPage';
import { importInPage } from './fixtures/pageModules';
import { useBrowser } from './harness';

const FIXTURE_URL = '/@fs' + fileURLToPath(new URL('./fixtures/bioBuilderPage.tsx', import.meta.url));

type PageWindow = Window & {
  __modules: Record<string, { mountBioBuilderPage: typeof mountBioBuilderPage }>;
  __builder: BioBuilderPage;
  __hit?: number;
};

const fx = useBrowser();

async function openBuilder(): Promise<Page> {
  const page = await fx.newPage();
  await importInPage(page, FIXTURE_URL);
  await page.evaluate((url) => {
    const w = window as unknown as PageWindow;
    const container = document.createElement('div');
    container.style.width = '900px';
    document.body.append(container);
    w.__builder = w.__modules[url].mountBioBuilderPage(container);
  }, FIXTURE_URL);
  return page;
}

const bio = (page: Page): Promise<string> => page.evaluate(() => (window as unknown as PageWindow).__builder.bio());
const cards = '[data-testid^="section-card-"]';
const titles = (page: Page): Promise<string[]> =>
  page.$$eval(`${cards} input[data-testid^="section-title-"]`, (inputs) =>
    inputs.map((i) => (i as HTMLInputElement).value),
  );
const handle = (n: number): string => `${cards} >> nth=${n} >> [title="Drag to reorder"]`;
const card = (n: number): string => `${cards} >> nth=${n}`;
const body = (n: number): string => `${card(n)} >> textarea[data-testid^="section-body-"]`;

async function addSections(page: Page, names: readonly string[]): Promise<void> {
  for (const name of names) {
    await page.click('[data-testid="add-section-button"]');
    await page.locator(`${cards} >> nth=-1 >> input[data-testid^="section-title-"]`).fill(name);
  }
}

describe('section builder in Chromium', () => {
  it('adds, edits, reorders by buttons and by dragging a handle, and applies to the bio', async () => {
    const page = await openBuilder();
    await addSections(page, ['One', 'Two', 'Three']);
    await page.locator(body(0)).fill('a\nb');
    expect(await titles(page)).toEqual(['One', 'Two', 'Three']);

    await page.locator(`${card(0)} >> [data-testid^="move-down-"]`).click();
    expect(await titles(page)).toEqual(['Two', 'One', 'Three']);
    await page.locator(`${card(2)} >> [data-testid^="move-up-"]`).click();
    expect(await titles(page)).toEqual(['Two', 'Three', 'One']);

    await page.dragAndDrop(handle(2), card(0));
    expect(await titles(page)).toEqual(['One', 'Two', 'Three']);
    await page.dragAndDrop(handle(0), card(1));
    expect(await titles(page)).toEqual(['Two', 'One', 'Three']);

    await page.click('[data-testid="apply-to-bio-button"]');
    const applied = await bio(page);
    expect(applied.split('\n').filter((l) => l.startsWith('<h3')).map((l) => l.replace(/<[^>]+>/g, ''))).toEqual([
      'Two',
      'One',
      'Three',
    ]);
    expect(applied).toContain('\na<br>b\n');
    const status = await page.textContent('[data-testid="bio-builder-status"]');
    expect(status).toBe(
      `3 sections · ${applied.length.toLocaleString('en-US')} chars compiled · applied (${applied.length.toLocaleString('en-US')}) · matches bio`,
    );
  });

  it('moves no section for dragged text, nor after a card drag released outside every card', async () => {
    const page = await openBuilder();
    await addSections(page, ['One', 'Two', 'Three']);
    await page.locator(body(0)).fill('words');

    // A card drag let go over no card: nothing moves, and nothing is left behind for a later drop.
    await page.dragAndDrop(handle(2), 'text=Compiled preview.');
    expect(await titles(page)).toEqual(['One', 'Two', 'Three']);

    // Selected text dragged from one body onto another card's body: the text travels, no card does.
    await page.locator(body(0)).selectText();
    await page.dragAndDrop(body(0), body(2));
    expect(await page.locator(body(2)).inputValue()).toBe('words');
    expect(await titles(page)).toEqual(['One', 'Two', 'Three']);
  });

  it('loads the compatibility test card after asking, and applies it byte for byte', async () => {
    const page = await openBuilder();
    const questions: string[] = [];
    page.on('dialog', (d) => {
      questions.push(d.message());
      void d.accept();
    });
    await page.click('[data-testid="load-compat-button"]');
    expect(questions).toEqual([]);
    await addSections(page, ['Extra']);
    await page.click('[data-testid="load-compat-button"]');
    await expect.poll(() => titles(page)).toHaveLength(9);
    expect(questions).toEqual(['Replace the current sections with the compatibility test card?']);
    expect(await page.inputValue('[data-testid="bio-theme-select"]')).toBe('dossier');

    await page.click('[data-testid="apply-to-bio-button"]');
    expect(await bio(page)).toBe(COMPAT_CARD_HTML);
  });

  it('shows the compiled bio in a frame where no script runs', async () => {
    const page = await openBuilder();
    await addSections(page, ['<img src=x onerror="parent.__hit=1"><script>parent.__hit=2</script>']);
    await page.locator(body(0)).fill('<svg onload="parent.__hit=3"></svg>');
    await page
      .locator(`${card(0)} >> textarea[data-testid^="section-images-"]`)
      .fill('x" onerror="parent.__hit=4');
    const frame = page.locator('[data-testid="bio-builder-preview"]');
    expect(await frame.getAttribute('sandbox')).toBe('');
    const inFrame = page.frameLocator('[data-testid="bio-builder-preview"]');
    await expect.poll(() => inFrame.locator('h3').textContent()).toContain('<script>');
    expect(await page.evaluate(() => (window as unknown as PageWindow).__hit)).toBeUndefined();
    // The frame's document has an origin of its own: the page cannot reach into it, nor it out.
    expect(await frame.evaluate((f) => (f as HTMLIFrameElement).contentDocument)).toBeNull();
  });

  it.each([
    ['font-family:"Comic Sans MS"', 'fontFamily', '"Comic Sans MS"'],
    ['color:red" onmouseover="window.__hit=1', 'color', 'rgb(229, 231, 235)'],
  ])('keeps the risky CSS %s inside the style attribute of the applied bio', async (css, property, value) => {
    const page = await openBuilder();
    await addSections(page, ['Styled']);
    await page.locator(`${card(0)} >> input[data-testid^="section-css-"]`).fill(css);
    await page.click('[data-testid="apply-to-bio-button"]');
    const seen = await page.evaluate(
      ({ html, property }) => {
        const host = document.createElement('div');
        host.innerHTML = html;
        document.body.append(host);
        const box = host.querySelector('h3')?.parentElement as HTMLElement;
        box.dispatchEvent(new MouseEvent('mouseover', { bubbles: true }));
        return {
          attributes: box.getAttributeNames(),
          value: getComputedStyle(box)[property as 'color'],
          hit: (window as unknown as PageWindow).__hit,
        };
      },
      { html: await bio(page), property },
    );
    expect(seen).toEqual({ attributes: ['style'], value, hit: undefined });
  });
});
