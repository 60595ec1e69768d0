// The views that load apart from the first script (the crop dialog, the settings panel, the section
// builder) in the real editor page, with the script of one of them refused by the network until
// the test lets it through: the page says the view could not be loaded, each opening asks for the
// script again, and the view appears at the first opening after the network is back.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { useBrowser } from './harness';
import { openEditor } from './editorPage';

const fx = useBrowser();

interface LazyCase {
  /** The view's own module as the dev server serves it. */
  readonly script: RegExp;
  /** Opens the view the way a user does, from wherever the previous opening left the page. */
  readonly open: (page: Page) => Promise<void>;
  /** Where the page says that the view could not be loaded, and what it says. */
  readonly failure: (page: Page) => ReturnType<Page['getByTestId']>;
  readonly failed: string;
  /** Something only the loaded view shows. */
  readonly shown: (page: Page) => ReturnType<Page['getByTestId']>;
}

const settingsButton = (page: Page) => page.getByRole('button', { name: 'Settings', exact: true });

const cases: Record<string, LazyCase> = {
  'the crop dialog': {
    script: /\/image\/ImageCropDialog\.tsx(\?|$)/,
    // A click on "Crop image", again and again: nothing covers the button while the dialog is missing.
    open: (page) => page.getByTestId('crop-image-button').click(),
    failure: (page) => page.getByTestId('card-image-error'),
    failed: 'The crop dialog could not be loaded. Click the crop button to try again.',
    shown: (page) => page.locator('[data-testid="crop-apply"]:enabled'),
  },
  'the settings panel': {
    script: /\/settings\/SettingsPanel\.tsx(\?|$)/,
    // Settings closes the panel when it is open, so open it afresh.
    open: async (page) => {
      if ((await settingsButton(page).getAttribute('aria-expanded')) === 'true') await settingsButton(page).click();
      await settingsButton(page).click();
    },
    failure: (page) => page.getByTestId('view-load-failed'),
    failed: 'The settings panel could not be loaded. Close it and open it again to retry.',
    shown: (page) => page.getByTestId('advanced-toggle'),
  },
  'the section builder': {
    script: /\/bio\/BioBuilder\.tsx(\?|$)/,
    // The Builder tab, after the Code tab when it is already chosen.
    open: async (page) => {
      if ((await page.getByTestId('tab-builder').getAttribute('aria-selected')) === 'true') await page.getByTestId('tab-code').click();
      await page.getByTestId('tab-builder').click();
    },
    failure: (page) => page.getByTestId('view-load-failed'),
    failed: 'The builder could not be loaded. Switch to the Code tab and back to retry.',
    shown: (page) => page.getByTestId('bio-builder-status'),
  },
};

describe('a view whose script the network refused', () => {
  it.each(Object.keys(cases))('%s: says so, asks again at every opening and appears once the network is back', async (name) => {
    const view = cases[name];
    let refused = true;
    const asked: string[] = [];
    const page = await fx.newPage();
    await page.route(view.script, async (route) => {
      asked.push(refused ? 'refused' : 'served');
      await (refused ? route.abort('internetdisconnected') : route.continue());
    });
    const editor = await openEditor({ ...fx, newPage: async () => page });
    // The fetch at the first idle moment after start-up is refused too.
    await expect.poll(() => asked).toEqual(['refused']);

    await view.open(editor);
    await expect.poll(() => view.failure(editor).textContent()).toBe(view.failed);
    expect(asked).toEqual(['refused', 'refused']);
    await view.open(editor);
    await expect.poll(() => asked).toEqual(['refused', 'refused', 'refused']);
    await expect.poll(() => view.failure(editor).textContent()).toBe(view.failed);
    expect(await view.shown(editor).count()).toBe(0);

    refused = false;
    await view.open(editor);
    await view.shown(editor).waitFor();
    expect(asked).toEqual(['refused', 'refused', 'refused', 'served']);
    expect(await view.failure(editor).count()).toBe(0);
  });
});
