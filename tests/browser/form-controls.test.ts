// Check boxes as Chromium draws them on the real editor page, in every theme: the same boxes and
// the same measure as the desktop window's look test, so that both engines are held to one look.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';

import { checkboxLook, decodePng, type CheckboxLook } from '../desktop/pixels';
import { BUILDER_CHECKBOX, expectDarkCheckboxes, FORM_CHECKBOXES, returningUser, THEMES } from '../formControlsScenario';
import { openEditor } from './editorPage';
import { useBrowser } from './harness';

describe('check boxes in Chromium', () => {
  const fx = useBrowser();

  it.each(THEMES)('%s theme: an unticked box is dark, a ticked one shows its mark', async (_name, theme) => {
    const looks: Record<string, { look: CheckboxLook; ticked: boolean }> = {};
    const measure = async (page: Page, id: string): Promise<void> => {
      const box = page.getByTestId(id);
      looks[id] = { look: checkboxLook(decodePng(await box.screenshot({ animations: 'disabled' }))), ticked: await box.isChecked() };
    };

    const form = await openEditor(fx, { storage: returningUser(theme, false) });
    // The stored card is restored: the empty card shown before it has no lorebook to open.
    await expect.poll(() => form.getByTestId('character-name').inputValue()).toBe('Mira');
    await form.getByTestId('lorebook-header').click();
    await form.getByRole('button', { name: 'Settings', exact: true }).click();
    await form.getByTestId('advanced-toggle').click();
    for (const id of [...FORM_CHECKBOXES.unticked, ...FORM_CHECKBOXES.ticked]) await measure(form, id);

    const builder = await openEditor(fx, { storage: returningUser(theme, true) });
    await measure(builder, BUILDER_CHECKBOX);

    expectDarkCheckboxes(looks);
  });
});
