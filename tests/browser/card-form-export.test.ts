// The shared form walk in Chromium through the real page: a V3 card typed into every section of
// a fresh editor, "Export JSON", and the downloaded file checked member by member.
import type { Locator, Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import {
  chooseStandardV3,
  expectExportedCard,
  FORM_WALK_LIMIT_MS,
  fillCardForm,
  TYPED_DATES,
  type CardDates,
  type CardFormDriver,
  type Target,
} from '../cardFormScenario';
import { downloadedBytes, useBrowser } from './harness';
import { downloadFrom } from './editorPage';

function playwrightForm(page: Page): CardFormDriver {
  const find = (target: Target): Locator => page.locator('css' in target ? target.css : `xpath=${target.xpath}`);
  return {
    click: (target) => find(target).click(),
    type: async (target, text) => {
      await find(target).fill('');
      await find(target).pressSequentially(text);
    },
    pressEnter: (target) => find(target).press('Enter'),
    choose: async (target, value) => {
      await find(target).selectOption(value);
    },
    setDateTime: (target, value) => find(target).fill(value),
  };
}

describe('a V3 card typed through the form and exported as JSON in Chromium', () => {
  const fx = useBrowser();

  it('downloads the typed card, member by member', async () => {
    // A time zone away from UTC, so the dates show they are read as local times.
    const context = await fx.browser().newContext({
      viewport: { width: 1280, height: 900 },
      timezoneId: 'Europe/Berlin',
      acceptDownloads: true,
    });
    const page = await context.newPage();
    const errors: string[] = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto(fx.baseUrl() + '/');
    await page.getByTestId('character-section').waitFor();
    await page.getByTestId('portrait-loading').waitFor({ state: 'detached' });

    const form = playwrightForm(page);
    await chooseStandardV3(form);
    expect(await page.getByTestId('editing-layout').textContent()).toBe('V3');
    await fillCardForm(form);

    const download = await downloadFrom(page, 'Export JSON');
    expect(download.suggestedFilename()).toBe('Mira.json');
    const dates = (await page.evaluate(
      (typed) => Object.fromEntries(Object.entries(typed).map(([k, v]) => [k, Math.floor(new Date(v).getTime() / 1000)])),
      TYPED_DATES,
    )) as CardDates;
    expect(dates.creation_date).toBe(Date.UTC(2030, 0, 2, 2, 4) / 1000);
    expectExportedCard((await downloadedBytes(download)).toString('utf8'), dates);
    expect(errors).toEqual([]);
  }, FORM_WALK_LIMIT_MS);
});
