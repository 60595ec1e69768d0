// The menu bar's layout at the widths where it changes, in the real editor page in Chromium: the
// format selector in the title row from 768 px and in a row of its own below, the banner's layout
// note from 768 px, the buttons in a wrapping row from 640 px and in a column of full-width
// buttons below, the banner's two parts on one line from 640 px, and the saved-cards panel.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { DEFAULT_SETTINGS, SETTINGS_STORAGE_KEY } from '../../web/settings/settings';
import { useBrowser } from './harness';
import { openEditor } from './editorPage';

const fx = useBrowser();

const UNLOCKED = {
  [SETTINGS_STORAGE_KEY]: JSON.stringify({ ...DEFAULT_SETTINGS, allowOtherFormats: true, janitorMode: false }),
};

interface Box {
  readonly left: number;
  readonly right: number;
  readonly top: number;
  readonly bottom: number;
}

const box = (page: Page, selector: string): Promise<Box> =>
  page.locator(selector).first().evaluate((e) => {
    const r = e.getBoundingClientRect();
    return { left: r.left, right: r.right, top: r.top, bottom: r.bottom };
  });
const button = (name: string) => `button:text-is("${name}")`;

describe('the menu bar at its breakpoints', () => {
  it.each([
    { width: 600, selectorInTitleRow: false, note: false, buttonColumn: true },
    { width: 700, selectorInTitleRow: false, note: false, buttonColumn: false },
    { width: 800, selectorInTitleRow: true, note: true, buttonColumn: false },
  ])('at $width px', async ({ width, selectorInTitleRow, note, buttonColumn }) => {
    const page = await openEditor(fx, { storage: UNLOCKED, viewport: { width, height: 900 } });
    await page.getByTestId('autosave-time').waitFor();

    // One of the two selectors is shown: in the title row, or in its own row under it.
    expect(await page.getByTestId('format-selector-wide').isVisible()).toBe(selectorInTitleRow);
    expect(await page.getByTestId('format-selector-narrow').isVisible()).toBe(!selectorInTitleRow);
    const heading = await box(page, 'h1');
    const selector = await box(page, `[data-testid="format-selector-${selectorInTitleRow ? 'wide' : 'narrow'}"]`);
    if (selectorInTitleRow) expect(selector.top).toBeLessThan(heading.bottom);
    else expect(selector.top).toBeGreaterThanOrEqual(heading.bottom);

    expect(await page.getByTestId('layout-note').isVisible()).toBe(note);

    const newCard = await box(page, button('New Card'));
    const importCard = await box(page, button('Import Card'));
    const exportPng = await box(page, button('Export PNG'));
    if (buttonColumn) {
      // Full-width buttons 8 px apart, one under the other.
      expect(importCard.top - newCard.bottom).toBeCloseTo(8, 1);
      expect([importCard.left, importCard.right]).toEqual([newCard.left, newCard.right]);
      expect([exportPng.left, exportPng.right]).toEqual([newCard.left, newCard.right]);
    } else {
      // A row, 12 px apart.
      expect(importCard.top).toBeCloseTo(newCard.top, 1);
      expect(importCard.left - newCard.right).toBeCloseTo(12, 1);
    }

    // The banner: its two parts one above the other below 640 px, else on one line.
    const label = await box(page, '[data-testid="editing-layout"]');
    const saved = await box(page, '[data-testid="autosave-time"]');
    if (width < 640) expect(saved.top).toBeGreaterThanOrEqual(label.bottom);
    else expect(saved.top).toBeLessThan(label.bottom);

    // The saved-cards panel: 8 px under its toggle, as wide as it below 640 px, else 320 px wide
    // and aligned to its right edge.
    await page.getByTestId('saved-cards-toggle').click();
    const toggle = await box(page, '[data-testid="saved-cards-toggle"]');
    const panel = await box(page, '[data-testid="saved-cards-panel"]');
    expect(panel.top - toggle.bottom).toBeCloseTo(8, 1);
    expect(panel.right).toBeCloseTo(toggle.right, 1);
    if (buttonColumn) expect(panel.left).toBeCloseTo(toggle.left, 1);
    else expect(panel.right - panel.left).toBeCloseTo(320, 1);
  });
});
