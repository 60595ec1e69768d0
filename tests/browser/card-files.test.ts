// Card import and export through the real editor page in Chromium: JSON cards, PNG cards answered
// yes and no, other images, unsupported files, files dropped outside the portrait, and the export of
// each layout as JSON and PNG checked against the layouts.
import { describe, expect, it } from 'vitest';
import type { CardLayout, CardRecord } from '../../web/model/card';
import { parseJson, stringifyJson } from '../../web/model/json';
import { normalizeImportedCard, toV1, toV1x, toV2, toV3 } from '../../web/model/layouts';
import { extractCardFromPngBytes, writeCardToPngBytes } from '../../web/cardfiles/pngCard';
import { decodeTextChunk, readPngChunks } from '../../web/cardfiles/pngChunks';
import { DEFAULT_SETTINGS, SETTINGS_STORAGE_KEY } from '../../web/settings/settings';
import { downloadedBytes, jpegBytes, useBrowser } from './harness';
import {
  answerNextConfirm,
  AUTOSAVE_KEY,
  autosavedCard,
  downloadFrom,
  expectStatus,
  openEditor,
  pickFile,
  PNG_1X1,
  PNG_1X1_BASE64,
  storedJson,
} from './editorPage';

const fx = useBrowser();

const UNLOCKED = { [SETTINGS_STORAGE_KEY]: JSON.stringify({ ...DEFAULT_SETTINGS, allowOtherFormats: true, janitorMode: false }) };

// A V3 card that uses members of every layout, with text outside Latin-1.
const V3_SOURCE =
  '{"spec":"chara_card_v3","spec_version":"3.0","data":{"name":"Mira: Zoë ✓","description":"A ranger.",' +
  '"personality":"calm","scenario":"forest","first_mes":"Hello 😀","mes_example":"<START>","creator_notes":"notes",' +
  '"system_prompt":"sys","post_history_instructions":"post","alternate_greetings":["Hi","Hey"],"tags":["elf"],' +
  '"creator":"me","character_version":"2","extensions":{"b":1,"2":[true]},"nickname":"M","source":["s"],' +
  '"group_only_greetings":["all"],"assets":[{"type":"icon","uri":"ccdefault:","name":"main","ext":"png"}],' +
  '"creation_date":1700000000,"modification_date":1700000001,' +
  '"character_book":{"name":"lore","extensions":{},"entries":[{"keys":["k"],"content":"c","extensions":{},"enabled":true,"insertion_order":0}]}}}';
const V3_CARD: CardRecord = normalizeImportedCard(parseJson(V3_SOURCE));

const LAYOUTS: readonly { label: string; json: (card: CardRecord) => unknown; keyword: string }[] = [
  { label: 'V1', json: toV1, keyword: 'chara' },
  { label: 'V1 Exp', json: toV1x, keyword: 'chara' },
  { label: 'V2', json: toV2, keyword: 'chara' },
  { label: 'V3', json: toV3, keyword: 'ccv3' },
];

const portraitBytes = (): Uint8Array => new Uint8Array(Buffer.from(PNG_1X1_BASE64, 'base64'));
const pngCard = (card: CardRecord, layout: CardLayout): Uint8Array => writeCardToPngBytes(portraitBytes(), card, layout);
const dataUrl = (bytes: Uint8Array): string => `data:image/png;base64,${Buffer.from(bytes).toString('base64')}`;
const textKeywords = (bytes: Uint8Array): string[] =>
  readPngChunks(bytes)
    .filter((chunk) => chunk.name === 'tEXt')
    .map((chunk) => decodeTextChunk(chunk.data).keyword);
const portraitSrc = (page: import('playwright-core').Page) => page.getByAltText('Character card').getAttribute('src');

describe('importing', () => {
  it('a V2 JSON card while formats are locked: its members, edited as V1, named V2', async () => {
    const page = await openEditor(fx);
    const v2 = stringifyJson(toV2(V3_CARD));
    await pickFile(page, 'mira.json', 'application/json', v2);
    await expectStatus(page, 'JSON imported (V2)');
    const card = await autosavedCard(page, (c) => c.name === 'Mira: Zoë ✓');
    expect(card).toMatchObject({ system_prompt: 'sys', tags: ['elf'], alternate_greetings: ['Hi', 'Hey'] });
    expect(await page.getByTestId('editing-layout').textContent()).toBe('V1');
  });

  it.each([
    ['the editor bio export', 'bio-export.json', '{\n  "format": "quorvel-bio",\n  "version": 1,\n  "exportedAt": "2030-01-01T00:00:00.000Z",\n  "bio": "<p>x</p>"\n}'],
    ['a PNG named .json', 'card.json', `\u0089PNG\r\n\u001a\n`],
  ])('refuses %s and keeps the working card', async (_label, name, content) => {
    const page = await openEditor(fx);
    await pickFile(page, 'first.json', 'application/json', '{"name":"Kept"}');
    await autosavedCard(page, (c) => c.name === 'Kept');
    await pickFile(page, name, 'application/json', content);
    await expectStatus(page, 'Error importing file');
    await page.waitForTimeout(700); // past the auto-save delay
    expect((await storedJson<{ cardData: { name: string } }>(page, AUTOSAVE_KEY))?.cardData.name).toBe('Kept');
  });

  it.each([
    [true, 'PNG imported (V3)', 'Mira: Zoë ✓', 'V3'],
    [false, 'Image imported (no character data loaded)', '', 'V1'],
  ])('a PNG card answered %s', async (yes, status, name, layout) => {
    const page = await openEditor(fx, { storage: UNLOCKED });
    const bytes = pngCard(V3_CARD, 'v3');
    const question = answerNextConfirm(page, yes);
    await pickFile(page, 'mira.png', 'image/png', bytes);
    expect(await question).toBe(
      "Character information detected\n\nWould you like to import this image's information?\n\nThis action will replace all fields of this character.",
    );
    await expectStatus(page, status);
    await expect.poll(() => portraitSrc(page)).toBe(dataUrl(bytes));
    const card = await autosavedCard(page, (c) => c.name === name);
    if (yes) expect(stringifyJson(card)).toBe(stringifyJson(V3_CARD));
    expect(await page.getByTestId('editing-layout').textContent()).toBe(layout);
  });

  it('a JPEG: converted to a PNG portrait, never searched for a card', async () => {
    const page = await openEditor(fx);
    const jpeg = await jpegBytes(page, 6, 9, '#c04020');
    let asked = false;
    page.on('dialog', () => {
      asked = true;
    });
    await pickFile(page, 'photo.jpg', 'image/jpeg', jpeg);
    await expectStatus(page, 'Image imported (no character data found)');
    await expect.poll(async () => (await portraitSrc(page))?.startsWith('data:image/png;base64,iVBORw0KGgo')).toBe(true);
    const size = await page.getByAltText('Character card').evaluate((img: HTMLImageElement) => [img.naturalWidth, img.naturalHeight]);
    expect(size).toEqual([6, 9]);
    expect(asked).toBe(false);
  });

  it('an unsupported file changes nothing', async () => {
    const page = await openEditor(fx);
    const before = await portraitSrc(page);
    await pickFile(page, 'notes.txt', 'text/plain', '{"name":"x"}');
    await expectStatus(page, 'Unsupported file format. Use .json or an image file');
    expect(await portraitSrc(page)).toBe(before);
  });

  it('a file dropped outside the portrait is not opened; text still drops into text boxes', async () => {
    const page = await openEditor(fx);
    const outcome = await page.evaluate(() => {
      const drag = (types: 'file' | 'text', kind: string) => {
        const data = new DataTransfer();
        if (types === 'file') data.items.add(new File(['{"name":"x"}'], 'card.json', { type: 'application/json' }));
        else data.setData('text/plain', 'words');
        const target = document.querySelector('[data-testid="sections-column"]')!;
        return target.dispatchEvent(new DragEvent(kind, { dataTransfer: data, bubbles: true, cancelable: true }));
      };
      return { fileOver: drag('file', 'dragover'), fileDrop: drag('file', 'drop'), textOver: drag('text', 'dragover'), textDrop: drag('text', 'drop') };
    });
    // dispatchEvent answers false when the default handling was prevented.
    expect(outcome).toEqual({ fileOver: false, fileDrop: false, textOver: true, textDrop: true });
    expect(page.url()).toBe(fx.baseUrl() + '/');
  });
});

describe.each(LAYOUTS)('exporting as $label', ({ label, json, keyword }) => {
  async function editorWithCard() {
    const page = await openEditor(fx, { storage: UNLOCKED });
    await pickFile(page, 'mira.json', 'application/json', V3_SOURCE);
    await expectStatus(page, 'JSON imported (V3)');
    await page.getByTestId('format-selector-wide').getByRole('button', { name: label, exact: true }).click();
    expect(await page.getByTestId('editing-layout').textContent()).toBe(label);
    return page;
  }

  it('JSON: a download of the layout, two-space indented', async () => {
    const page = await editorWithCard();
    const download = await downloadFrom(page, 'Export JSON');
    expect(download.suggestedFilename()).toBe('Mira Zoë ✓.json');
    expect((await downloadedBytes(download)).toString('utf8')).toBe(stringifyJson(json(V3_CARD), 2));
    await expectStatus(page, `JSON exported (${label})`);
  });

  it('PNG: one card chunk of the layout, which imports again as the same card', async () => {
    const page = await editorWithCard();
    const download = await downloadFrom(page, 'Export PNG');
    expect(download.suggestedFilename()).toBe('Mira Zoë ✓.png');
    const bytes = new Uint8Array(await downloadedBytes(download));
    await expectStatus(page, `PNG exported (${label})`);
    expect(textKeywords(bytes)).toEqual([keyword]);
    const embedded = extractCardFromPngBytes(bytes);
    expect(stringifyJson(embedded?.card)).toBe(stringifyJson(json(V3_CARD)));

    // Back in through the import picker: the same card in this layout.
    const question = answerNextConfirm(page, true);
    await page.getByRole('button', { name: 'New Card' }).click();
    await question; // New Card's own question, answered yes
    await autosavedCard(page, (c) => c.name === '');
    const again = answerNextConfirm(page, true);
    await pickFile(page, 'exported.png', 'image/png', bytes);
    await again;
    await expectStatus(page, `PNG imported (${label})`);
    const card = await autosavedCard(page, (c) => c.name === 'Mira: Zoë ✓');
    expect(stringifyJson(json(card as unknown as CardRecord))).toBe(stringifyJson(json(V3_CARD)));
    expect(await portraitSrc(page)).toBe(dataUrl(bytes));
  });
});

describe('a PNG export without a chosen portrait', () => {
  it('embeds the card in the placeholder portrait', async () => {
    const page = await openEditor(fx);
    expect(await portraitSrc(page)).not.toBe(PNG_1X1);
    const download = await downloadFrom(page, 'Export PNG');
    expect(download.suggestedFilename()).toBe('character.png');
    const bytes = new Uint8Array(await downloadedBytes(download));
    const size = await page.evaluate(async (b64) => {
      const bitmap = await createImageBitmap(await (await fetch(`data:image/png;base64,${b64}`)).blob());
      return [bitmap.width, bitmap.height];
    }, Buffer.from(bytes).toString('base64'));
    expect(size).toEqual([400, 600]);
    expect(extractCardFromPngBytes(bytes)?.detectedVersion).toBe('v1');
  });
});
