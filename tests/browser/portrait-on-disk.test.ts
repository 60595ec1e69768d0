// A portrait picked from a real file on disk is held in memory: when that file changes afterwards
// (the user exports the PNG onto it, say), Export PNG still works. Chromium refuses to read a File
// whose file changed since it was picked, so this runs in a Chromium of its own, to which the test
// hands file paths directly (the shared one gets copies of the files).
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { extractCardFromPngBytes, writeCardToPngBytes } from '../../web/cardfiles/pngCard';
import { createEmptyCard } from '../../web/model/card';
import { devServerUrl, downloadedBytes, launchChromium, type BrowserFixture } from './harness';
import { answerNextConfirm, downloadFrom, expectStatus, openEditor, PNG_1X1, PNG_1X1_BASE64 } from './editorPage';

let browser: Browser | undefined;
let folder = '';

beforeAll(async () => {
  browser = await launchChromium();
  folder = await mkdtemp(join(tmpdir(), 'quorvel-portrait-'));
});

afterAll(async () => {
  await browser?.close();
  if (folder) await rm(folder, { recursive: true, force: true });
});

const fx: BrowserFixture = {
  browser: () => {
    if (!browser) throw new Error('browser not started');
    return browser;
  },
  baseUrl: devServerUrl,
  newPage: async (path = '/__blank') => {
    const context = await fx.browser().newContext({ acceptDownloads: true });
    const page = await context.newPage();
    await page.goto(devServerUrl() + path);
    return page;
  },
};

const portrait = (): Uint8Array => new Uint8Array(Buffer.from(PNG_1X1_BASE64, 'base64'));
const portraitSrc = (page: Page) => page.getByAltText('Character card').getAttribute('src');

describe('a portrait picked from a file on disk', () => {
  it.each([
    ['the portrait panel', 'card-image-input', null],
    ['the import picker', 'import-file-input', 'Image imported (no character data found)'],
  ])('through %s: Export PNG works after the file changed on disk', async (_road, input, status) => {
    const file = join(folder, `${input}.png`);
    await writeFile(file, portrait());
    const page = await openEditor(fx);
    await page.getByTestId(input).setInputFiles(file);
    if (status) await expectStatus(page, status);
    await expect.poll(() => portraitSrc(page)).toBe(PNG_1X1);

    // The file is written over with other bytes, as an export onto it would.
    await writeFile(file, writeCardToPngBytes(portrait(), { ...createEmptyCard(), name: 'Other' }, 'v1'));

    const download = await downloadFrom(page, 'Export PNG');
    await expectStatus(page, 'PNG exported (V1)');
    const bytes = new Uint8Array(await downloadedBytes(download));
    expect(extractCardFromPngBytes(bytes)?.card).toMatchObject({ name: '' });
  });

  it('a PNG card from disk, answered yes: the card is imported and Export PNG works after the file changed', async () => {
    const file = join(folder, 'card.png');
    await writeFile(file, writeCardToPngBytes(portrait(), { ...createEmptyCard(), name: 'Mira' }, 'v1'));
    const page = await openEditor(fx);
    const question = answerNextConfirm(page, true);
    await page.getByTestId('card-image-input').setInputFiles(file);
    await question;
    await expectStatus(page, 'PNG imported (V1)');
    await expect.poll(async () => (await portraitSrc(page))?.startsWith('data:image/png;base64,')).toBe(true);

    await writeFile(file, portrait());

    const download = await downloadFrom(page, 'Export PNG');
    await expectStatus(page, 'PNG exported (V1)');
    expect(extractCardFromPngBytes(new Uint8Array(await downloadedBytes(download)))?.card).toMatchObject({ name: 'Mira' });
  });
});
