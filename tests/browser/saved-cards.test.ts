// The saved-cards library through the real editor page in Chromium: save as, save, overwrite,
// load, delete and the press outside; two tabs saving into one library, and into a card the other
// deleted; a full local storage; a stored library that cannot be read; a card holding values of
// other shapes, reloaded.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { DEFAULT_SETTINGS, SETTINGS_STORAGE_KEY } from '../../web/settings/settings';
import { downloadedBytes, useBrowser } from './harness';
import { LONG_TEST_LIMIT_MS } from '../limits';
import {
  answerNextConfirm,
  AUTOSAVE_KEY,
  autosavedCard,
  emptyFiller,
  expectStatus,
  fillLocalStorage,
  openEditor,
  openSecondTab,
  pickFile,
  PNG_1X1,
  SAVED_CARDS_KEY,
  storedJson,
} from './editorPage';

const fx = useBrowser();
const UNREADABLE_KEY = 'character-card-editor-saved-cards-unreadable';

interface Stored {
  id: string;
  name: string;
  cardData: { name: string };
  version: string;
  imageData: string | null;
  savedAt: number;
}

const library = async (page: Page): Promise<Stored[] | null> => storedJson<Stored[]>(page, SAVED_CARDS_KEY);
const menu = (page: Page) => ({
  toggle: () => page.getByTestId('saved-cards-toggle').click(),
  count: () => page.getByTestId('saved-cards-count').textContent(),
  panel: () => page.getByTestId('saved-cards-panel'),
  row: (name: string) => page.getByTestId('saved-cards-list').getByRole('button').filter({ hasText: name }).first(),
});

async function importCard(page: Page, name: string, description = `${name} text`): Promise<void> {
  await pickFile(page, `${name}.json`, 'application/json', JSON.stringify({ name, description }));
  await autosavedCard(page, (card) => card.name === name);
}

async function saveAs(page: Page, typed: string): Promise<void> {
  await menu(page).toggle();
  await page.getByTestId('saved-cards-save-as').click();
  await page.getByTestId('saved-cards-name').fill(typed);
  await page.getByTestId('saved-cards-name').press('Enter');
}

/** Filling local storage to its quota and reloading are slow on a loaded machine. */
const STORAGE_FILL_LIMIT_MS = LONG_TEST_LIMIT_MS;

describe('the saved-cards menu', () => {
  it('saves as, saves into the loaded card, overwrites, loads, deletes and closes on a press outside', async () => {
    const page = await openEditor(fx);
    const m = menu(page);
    expect(await m.count()).toBe('0');
    await importCard(page, 'Mira');
    const portrait = await page.getByAltText('Character card').getAttribute('src');

    await saveAs(page, '  First  ');
    await expectStatus(page, 'Saved "First"');
    expect(await m.panel().count()).toBe(0);
    const [first] = (await library(page)) ?? [];
    expect(first).toMatchObject({ name: 'First', cardData: { name: 'Mira' }, version: 'v1', imageData: portrait });
    expect(Object.keys(first)).toEqual(['id', 'name', 'cardData', 'version', 'imageData', 'savedAt']);

    // The working card now belongs to "First": Save writes into it under its own name.
    await importCard(page, 'Vex');
    await m.toggle();
    await expect.poll(() => m.row('First').textContent()).toContain('(loaded)');
    await page.getByTestId('saved-cards-save').click();
    await expectStatus(page, 'Saved "First"');
    expect((await library(page))?.map((r) => [r.name, r.cardData.name])).toEqual([['First', 'Vex']]);

    await saveAs(page, 'Second');
    await expectStatus(page, 'Saved "Second"');

    // Overwrite "First" with the working card, from the save-as view.
    await importCard(page, 'Ash');
    await m.toggle();
    await page.getByTestId('saved-cards-save-as').click();
    await page.getByTestId('saved-cards-overwrite-view').click();
    await page.getByTestId(`saved-cards-target-${first.id}`).click();
    await page.getByTestId('saved-cards-overwrite-confirm').click();
    await expectStatus(page, 'Overwrote "First"');
    expect((await library(page))?.map((r) => [r.name, r.cardData.name])).toEqual([
      ['First', 'Ash'],
      ['Second', 'Vex'],
    ]);

    // Load "Second": its card and portrait come back; the list shows it as loaded.
    await pickFile(page, 'dot.png', 'image/png', Buffer.from(PNG_1X1.split(',')[1], 'base64'));
    await expect.poll(() => page.getByAltText('Character card').getAttribute('src')).toBe(PNG_1X1);
    await m.toggle();
    expect(await page.getByTestId('saved-cards-list').getByRole('button').filter({ hasText: /First|Second/ }).allTextContents()).toEqual([
      expect.stringMatching(/^First/),
      expect.stringMatching(/^Second/),
    ]);
    await m.row('Second').click();
    await expectStatus(page, 'Loaded "Second"');
    await autosavedCard(page, (card) => card.name === 'Vex');
    expect(await page.getByAltText('Character card').getAttribute('src')).toBe(portrait);

    // Delete the loaded record: asked first, the panel stays open, Save is disabled afterwards.
    await m.toggle();
    const question = answerNextConfirm(page, true);
    await m.row('Second').hover();
    await m.row('Second').getByRole('button', { name: 'Delete' }).click();
    expect(await question).toBe('Delete "Second"?');
    await expectStatus(page, 'Deleted "Second"');
    expect(await m.panel().count()).toBe(1);
    expect(await page.getByTestId('saved-cards-save').isDisabled()).toBe(true);
    expect((await library(page))?.map((r) => r.name)).toEqual(['First']);

    // A press outside closes the panel and returns to the main view.
    await page.getByTestId('saved-cards-save-as').click();
    await page.getByRole('heading', { name: 'Character Card Editor' }).click();
    expect(await m.panel().count()).toBe(0);
    await m.toggle();
    expect(await page.getByTestId('saved-cards-save-as').count()).toBe(1);
  });

  it('loading a record whose portrait does not decode shows the placeholder, never the previous portrait', async () => {
    const page = await openEditor(fx, {
      storage: {
        [SAVED_CARDS_KEY]: JSON.stringify([
          { id: '1', name: 'Broken', cardData: { name: 'Broken' }, version: 'v1', imageData: 'data:image/png;base64,AAAA', savedAt: 1 },
        ]),
      },
    });
    await pickFile(page, 'dot.png', 'image/png', Buffer.from(PNG_1X1.split(',')[1], 'base64'));
    await expect.poll(() => page.getByAltText('Character card').getAttribute('src')).toBe(PNG_1X1);
    await menu(page).toggle();
    await menu(page).row('Broken').click();
    await expectStatus(page, 'Loaded "Broken"');
    await expect
      .poll(async () => {
        const src = await page.getByAltText('Character card').getAttribute('src');
        return src !== PNG_1X1 && src?.startsWith('data:image/png;base64,iVBORw0KGgo');
      })
      .toBe(true);
    const size = await page.getByAltText('Character card').evaluate((img: HTMLImageElement) => [img.naturalWidth, img.naturalHeight]);
    expect(size).toEqual([400, 600]);
  });
});

describe('two tabs of one browser', () => {
  it('keep what each other saved and deleted, and follow each other\'s list', async () => {
    const a = await openEditor(fx);
    const b = await openSecondTab(a);
    await importCard(a, 'Alpha');
    await pickFile(a, 'dot.png', 'image/png', Buffer.from(PNG_1X1.split(',')[1], 'base64'));
    await expect.poll(() => a.getByAltText('Character card').getAttribute('src')).toBe(PNG_1X1);
    await saveAs(a, 'Alpha');
    await expectStatus(a, 'Saved "Alpha"');
    // Tab B read the library before "Alpha" was saved; its list follows the write.
    await expect.poll(() => menu(b).count()).toBe('1');
    // Both tabs auto-save into one key: A's auto-save of its newly linked card lands before B's
    // import, which then stays the one stored.
    await expect.poll(async () => (await storedJson<{ loadedCardId: unknown }>(a, AUTOSAVE_KEY))?.loadedCardId ?? null).not.toBeNull();

    await importCard(b, 'Beta');
    await saveAs(b, 'Beta');
    await expectStatus(b, 'Saved "Beta"');
    // One tab sees another's write a moment later.
    await expect.poll(async () => (await library(a))?.map((r) => r.name)).toEqual(['Alpha', 'Beta']);
    await expect.poll(() => menu(a).count()).toBe('2');

    // After a restart, "Alpha" comes back with its portrait.
    await b.reload();
    await b.getByTestId('editor-root').waitFor();
    await menu(b).toggle();
    await menu(b).row('Alpha').click();
    await expectStatus(b, 'Loaded "Alpha"');
    await expect.poll(() => b.getByAltText('Character card').getAttribute('src')).toBe(PNG_1X1);

    // A deletes "Beta"; then B saves into "Alpha", its loaded card: "Beta" stays deleted.
    await menu(a).toggle();
    const question = answerNextConfirm(a, true);
    await menu(a).row('Beta').hover();
    await menu(a).row('Beta').getByRole('button', { name: 'Delete' }).click();
    expect(await question).toBe('Delete "Beta"?');
    await expectStatus(a, 'Deleted "Beta"');
    await expect.poll(() => menu(b).count()).toBe('1');
    await menu(b).toggle();
    await b.getByTestId('saved-cards-save').click();
    await expectStatus(b, 'Saved "Alpha"');
    await expect.poll(async () => (await library(a))?.map((r) => [r.name, r.imageData])).toEqual([['Alpha', PNG_1X1]]);
    await a.context().close();
  });

  it.each<[string, (b: Page) => Promise<void>, (b: Page) => Promise<void>, string]>([
    ['Save into the loaded card', async () => undefined, (b) => b.getByTestId('saved-cards-save').click(), 'saved-cards-save'],
    [
      'Overwrite',
      async (b) => {
        await b.getByTestId('saved-cards-save-as').click();
        await b.getByTestId('saved-cards-overwrite-view').click();
        await b.locator('[data-testid^="saved-cards-target-"]').filter({ hasText: 'Gone' }).click();
      },
      (b) => b.getByTestId('saved-cards-overwrite-confirm').click(),
      'saved-cards-overwrite-confirm',
    ],
  ])('%s, after the other tab deleted that card, writes nothing and tells the user', async (_label, prepare, finish, disabled) => {
    const gone = { id: '1', name: 'Gone', cardData: { name: 'Beta' }, version: 'v1', imageData: null, savedAt: 1 };
    const a = await openEditor(fx, { storage: { [SAVED_CARDS_KEY]: JSON.stringify([gone]) } });
    const b = await openSecondTab(a);
    await menu(b).toggle();
    await menu(b).row('Gone').click();
    await expectStatus(b, 'Loaded "Gone"');
    await menu(b).toggle();
    await prepare(b);

    await menu(a).toggle();
    const question = answerNextConfirm(a, true);
    await menu(a).row('Gone').hover();
    await menu(a).row('Gone').getByRole('button', { name: 'Delete' }).click();
    expect(await question).toBe('Delete "Gone"?');
    await expectStatus(a, 'Deleted "Gone"');

    await finish(b);
    await expectStatus(b, 'That saved card no longer exists');
    expect(await library(a)).toEqual([]);
    // The panel stays open for "Save As..."; the working card is kept and belongs to no saved card.
    expect(await menu(b).panel().count()).toBe(1);
    await expect.poll(() => b.getByTestId(disabled).isDisabled()).toBe(true);
    await b.getByRole('heading', { name: 'Character Card Editor' }).click(); // back to the main view
    await saveAs(b, 'Again');
    await expectStatus(b, 'Saved "Again"');
    expect((await library(a))?.map((r) => [r.name, r.cardData.name])).toEqual([['Again', 'Beta']]);
    await a.context().close();
  });
});

describe('a card holding values of other shapes', () => {
  it('exports the same file before and after a reload, and after a load from the library', async () => {
    const page = await openEditor(fx, {
      storage: { [SETTINGS_STORAGE_KEY]: JSON.stringify({ ...DEFAULT_SETTINGS, allowOtherFormats: true }) },
    });
    const errors: string[] = [];
    page.on('pageerror', (e) => errors.push(e.message));
    const data = {
      name: 42,
      description: 'Odd',
      tags: ['x', 3, null, { a: 1 }],
      alternate_greetings: 'one',
      creator: null,
      assets: ['not an asset', { type: 'icon', uri: 7 }],
      extensions: { depth: 1 },
    };
    await pickFile(page, 'odd.json', 'application/json', JSON.stringify({ spec: 'chara_card_v3', spec_version: '3.0', data }));
    await autosavedCard(page, (card) => card.description === 'Odd');
    const exported = async (): Promise<string> => {
      const [download] = await Promise.all([
        page.waitForEvent('download'),
        page.getByRole('banner').getByRole('button', { name: 'Export JSON', exact: true }).click(),
      ]);
      return (await downloadedBytes(download)).toString('utf8');
    };
    const before = await exported();
    expect(JSON.parse(before).data).toMatchObject({ tags: data.tags, alternate_greetings: 'one', name: 42 });
    await saveAs(page, 'Odd');
    await expectStatus(page, 'Saved "Odd"');

    await page.reload();
    await page.getByTestId('editor-root').waitFor();
    await expectStatus(page, 'Restored from auto-save');
    expect(await page.getByTestId('character-name').inputValue()).toBe('42');
    expect(await exported()).toBe(before);

    await importCard(page, 'Other');
    await menu(page).toggle();
    await menu(page).row('Odd').click();
    await expectStatus(page, 'Loaded "Odd"');
    await autosavedCard(page, (card) => card.description === 'Odd');
    expect(await exported()).toBe(before);
    expect(errors).toEqual([]);
  });
});

describe('the delete button of a row', () => {
  const stored = {
    [SAVED_CARDS_KEY]: JSON.stringify([{ id: '1', name: 'Mira', cardData: { name: 'Mira' }, version: 'v1', imageData: null, savedAt: 1 }]),
  };
  // A page of its own browser context, with a touch screen (no pointer that hovers) when asked.
  const withTouch = (hasTouch: boolean): typeof fx => ({
    ...fx,
    newPage: async (path = '/__blank') => {
      const page = await (await fx.browser().newContext({ hasTouch })).newPage();
      await page.goto(fx.baseUrl() + path);
      return page;
    },
  });

  it.each([
    ['a narrow window with a mouse', false, 600, '1', '1'],
    ['a wide window with a mouse', false, 800, '0', '1'],
    ['a wide touch screen', true, 800, '1', '1'],
  ])('on %s (touch %s, %i px wide): opacity %s, then %s with the pointer over its row', async (_label, hasTouch, width, before, over) => {
    const page = await openEditor(withTouch(hasTouch), { storage: stored, viewport: { width, height: 800 } });
    await menu(page).toggle();
    const remove = page.getByTestId('saved-card-delete-1');
    const opacity = () => remove.evaluate((button) => getComputedStyle(button).opacity);
    await expect.poll(opacity).toBe(before);
    await page.getByTestId('saved-card-1').hover();
    await expect.poll(opacity).toBe(over);
    await page.context().close();
  });
});

describe('the library and a full local storage', () => {
  it('reports a refused write, keeps what storage holds and shows it after a reload', async () => {
    const page = await openEditor(fx);
    await importCard(page, 'Mira');
    await saveAs(page, 'Kept');
    await expectStatus(page, 'Saved "Kept"');
    const before = await library(page);

    await importCard(page, 'Vex', 'longer than what is stored '.repeat(100));
    await fillLocalStorage(page);
    await saveAs(page, 'Lost');
    await expectStatus(page, 'Could not save: local storage is full or unavailable');
    expect(await menu(page).count()).toBe('1');
    // The panel stays open on a refused write, so that the user can free space in it. The same
    // message comes again below: wait until this one has gone.
    await expect.poll(() => page.getByTestId('status-message').count()).toBe(0);
    await page.getByTestId('saved-cards-cancel').click();
    await page.getByTestId('saved-cards-save').click(); // into "Kept", the loaded record
    await expectStatus(page, 'Could not save: local storage is full or unavailable');
    expect(await library(page)).toEqual(before);

    await page.reload();
    await page.getByTestId('editor-root').waitFor();
    expect(await menu(page).count()).toBe('1');
    await emptyFiller(page);
  }, STORAGE_FILL_LIMIT_MS);

  it('never writes over a library it could not read: its text is kept and the user told', async () => {
    const unreadable = '[{"id":"1","name":"Old","cardData":{"name":"Old"}';
    const page = await openEditor(fx, { storage: { [SAVED_CARDS_KEY]: unreadable } });
    expect(await page.evaluate((key) => localStorage.getItem(key), UNREADABLE_KEY)).toBe(unreadable);
    await menu(page).toggle();
    expect(await page.getByTestId('saved-cards-problem').textContent()).toBe(
      `Saved cards could not be read; their stored text was kept under "${UNREADABLE_KEY}"`,
    );
    await menu(page).toggle();
    await importCard(page, 'Mira');
    await saveAs(page, 'New');
    await expectStatus(page, 'Saved "New"');
    expect((await library(page))?.map((r) => r.name)).toEqual(['New']);
    expect(await page.evaluate((key) => localStorage.getItem(key), UNREADABLE_KEY)).toBe(unreadable);
  });
});
