// Check boxes as Chromium draws them on the real editor page, in every theme: the same boxes and
// the same measures as the desktop window's look test, so that both engines are held to one look.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';

import { checkboxLook, decodePng, type CheckboxLook, type Picture } from '../desktop/pixels';
import {
  BUILDER_CHECKBOX,
  expectDarkCheckboxes,
  expectFocusRingAndHover,
  FORM_CHECKBOXES,
  returningUser,
  RING_MARGIN,
  THEMES,
  type CheckboxStates,
  type ThemeId,
} from '../formControlsScenario';
import { openEditor } from './editorPage';
import { useBrowser, type BrowserFixture } from './harness';

/**
 * Opens the views that hold the check boxes (the standard form with the settings panel, its Advanced
 * part and a lorebook entry open; then the bio builder in JanitorAI mode) and calls `visit` for
 * each box there.
 */
async function visitCheckboxes(fx: BrowserFixture, theme: ThemeId, visit: (page: Page, id: string) => Promise<void>): Promise<void> {
  const form = await openEditor(fx, { storage: returningUser(theme, false) });
  // The stored card is restored: the empty card shown before it has no lorebook to open.
  await expect.poll(() => form.getByTestId('character-name').inputValue()).toBe('Mira');
  await form.getByTestId('lorebook-header').click();
  await form.getByRole('button', { name: 'Settings', exact: true }).click();
  await form.getByTestId('advanced-toggle').click();
  for (const id of [...FORM_CHECKBOXES.unticked, ...FORM_CHECKBOXES.ticked]) await visit(form, id);

  const builder = await openEditor(fx, { storage: returningUser(theme, true) });
  await visit(builder, BUILDER_CHECKBOX);
}

/** The box with RING_MARGIN pixels of its panel on every side, in the middle of its scrolled view. */
async function around(page: Page, id: string): Promise<Picture> {
  const box = page.getByTestId(id);
  await box.evaluate((el) => el.scrollIntoView({ block: 'center' }));
  const rect = (await box.boundingBox())!;
  const clip = { x: rect.x - RING_MARGIN, y: rect.y - RING_MARGIN, width: rect.width + 2 * RING_MARGIN, height: rect.height + 2 * RING_MARGIN };
  return decodePng(await page.screenshot({ clip, animations: 'disabled' }));
}

describe('check boxes in Chromium', () => {
  const fx = useBrowser();

  it.each(THEMES)('%s theme: an unticked box is dark, a ticked one shows its mark', async (_name, theme) => {
    const looks: Record<string, { look: CheckboxLook; ticked: boolean }> = {};
    await visitCheckboxes(fx, theme, async (page, id) => {
      const box = page.getByTestId(id);
      looks[id] = { look: checkboxLook(decodePng(await box.screenshot({ animations: 'disabled' }))), ticked: await box.isChecked() };
    });
    expectDarkCheckboxes(looks);
  });

  it.each(THEMES)('%s theme: a box focused from the keyboard shows a clear ring, and a box under the pointer changes', async (_name, theme) => {
    const states: Record<string, CheckboxStates> = {};
    await visitCheckboxes(fx, theme, async (page, id) => {
      const box = page.getByTestId(id);
      await page.mouse.move(0, 0);
      const rest = await around(page, id);
      // Onto the box with the keyboard: to the next element and back.
      await box.focus();
      await page.keyboard.press('Tab');
      await page.keyboard.press('Shift+Tab');
      expect(await box.evaluate((el) => el === document.activeElement && el.matches(':focus-visible'))).toBe(true);
      const focused = await around(page, id);
      await box.blur();
      const rect = (await box.boundingBox())!;
      await page.mouse.move(rect.x + rect.width / 2, rect.y + rect.height / 2);
      const hovered = await around(page, id);
      await page.mouse.move(0, 0);
      states[id] = { rest, focused, hovered };
    });
    expectFocusRingAndHover(states);
  });
});
