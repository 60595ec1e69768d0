// The card image panel in Chromium: the preview box fitted to real portraits at both viewport
// widths, the real placeholder portrait, and the pick paths for JPEG and PNG files with and
// without a card, answered through the browser's own confirmation box.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { writeCardToPngBytes } from '../../web/cardfiles/pngCard';
import { testPng } from '../../web/cardfiles/testPng';
import { createEmptyCard } from '../../web/model/card';
import { openPanel, reportedImage, reportKinds, waitForReports, type PanelWindow } from './fixtures/imagePanel';
import { importInPage } from './fixtures/pageModules';
import { jpegBytes, useBrowser } from './harness';
import type * as PngCard from '../../web/cardfiles/pngCard';

const fx = useBrowser();

const QUESTION =
  'Character information detected\n\n' +
  "Would you like to import this image's information?\n\n" +
  'This action will replace all fields of this character.';
const PLAIN_PNG = Buffer.from(testPng({ width: 30, height: 45 }));
const CARD = { ...createEmptyCard(), name: 'Mira', personality: 'Calm' };
const CARD_PNG = Buffer.from(writeCardToPngBytes(PLAIN_PNG, CARD, 'v3'));

/** Accepts every confirmation box of the page, recording its text in the list returned. */
function acceptedDialogs(page: Page): string[] {
  const dialogs: string[] = [];
  page.on('dialog', (d) => void (dialogs.push(d.message()), d.accept()));
  return dialogs;
}

/** Picks a file in the panel's own picker. */
function pickInPanel(page: Page, name: string, mimeType: string, buffer: Buffer): Promise<void> {
  return page.getByTestId('card-image-input').setInputFiles({ name, mimeType, buffer });
}

describe('preview box', () => {
  it.each([
    // portrait, narrow box (below 768 px), wide box (from 768 px)
    [[1000, 1000], [160, 160], [192, 192]],
    [[2000, 1000], [160, 80], [192, 96]],
    [[400, 600], [160, 240], [192, 288]],
    [[300, 900], [80, 240], [96, 288]],
  ] as const)('fits a %j portrait into %j and %j, following the viewport live', async (size, narrow, wide) => {
    const page = await openPanel(fx, { pattern: size }, { viewport: { width: 700, height: 800 } });
    const box = page.getByTestId('card-image-preview');
    const boxSize = async () => {
      const b = (await box.boundingBox())!;
      return [b.width, b.height];
    };
    await expect.poll(boxSize).toEqual(narrow);
    await page.setViewportSize({ width: 800, height: 800 });
    await expect.poll(boxSize).toEqual(wide);
    await page.setViewportSize({ width: 767, height: 800 });
    await expect.poll(boxSize).toEqual(narrow);
    // The crop button sits over the top right corner, 8 px out on both sides.
    const button = (await page.getByTestId('crop-image-button').boundingBox())!;
    const b = (await box.boundingBox())!;
    expect([button.width, button.height]).toEqual([32, 32]);
    expect(button.y).toBeCloseTo(b.y - 8, 5);
    expect(button.x + button.width).toBeCloseTo(b.x + b.width + 8, 5);
  });

  it('draws the real placeholder portrait (400 x 600) for an empty card and fits it', async () => {
    const page = await openPanel(fx, { none: true });
    await waitForReports(page, 1);
    const image = await reportedImage(page, 0, [[10, 10], [30, 10]]);
    expect([image.type, image.width, image.height]).toEqual(['image/png', 400, 600]);
    expect(image.dataUrl.startsWith('data:image/png;base64,')).toBe(true);
    // The lighter checker square at (10, 10), a plain one at (30, 10).
    expect(image.pixels[0][0]).toBeGreaterThan(image.pixels[1][0]);
    await expect.poll(async () => (await page.getByTestId('card-image-preview').boundingBox())?.height).toBe(288);
    expect(await reportKinds(page)).toEqual(['image']);
  });
});

describe('pick paths', () => {
  it('turns a picked JPEG into a PNG portrait of the same size, without a question', async () => {
    const page = await openPanel(fx, { pattern: [40, 60] });
    const dialogs = acceptedDialogs(page);
    const jpeg = await jpegBytes(page, 120, 90, '#20a040', 0.95);
    await pickInPanel(page, 'photo.jpg', 'image/jpeg', jpeg);
    await waitForReports(page, 1);
    const image = await reportedImage(page, -1, [[60, 45]]);
    expect([image.type, image.width, image.height]).toEqual(['image/png', 120, 90]);
    expect(image.dataUrl.startsWith('data:image/png;base64,')).toBe(true);
    const [r, g, b] = image.pixels[0];
    expect(Math.abs(r - 0x20) + Math.abs(g - 0xa0) + Math.abs(b - 0x40)).toBeLessThan(12);
    expect(dialogs).toEqual([]);
    expect(await reportKinds(page)).toEqual(['image']);
  });

  it('converts a JPEG that is declared as PNG, so the portrait is a real PNG', async () => {
    const page = await openPanel(fx, { pattern: [40, 60] });
    const dialogs = acceptedDialogs(page);
    const jpeg = await jpegBytes(page, 64, 48);
    await pickInPanel(page, 'photo.png', 'image/png', jpeg);
    await waitForReports(page, 1);
    const head = await page.evaluate(async () => {
      const report = (window as unknown as PanelWindow).__panel.reports[0];
      return report.kind === 'image' ? Array.from(new Uint8Array(await report.blob.slice(0, 8).arrayBuffer())) : [];
    });
    expect(head).toEqual([137, 80, 78, 71, 13, 10, 26, 10]);
    const image = await reportedImage(page, 0);
    expect([image.type, image.width, image.height]).toEqual(['image/png', 64, 48]);
    expect(dialogs).toEqual([]);
  });

  it('asks nothing for a card inside a file declared as JPEG: only its pixels are taken', async () => {
    const page = await openPanel(fx, { pattern: [40, 60] });
    const dialogs = acceptedDialogs(page);
    await pickInPanel(page, 'card.jpg', 'image/jpeg', CARD_PNG);
    await waitForReports(page, 1);
    expect(dialogs).toEqual([]);
    await importInPage(page, '/cardfiles/pngCard.ts');
    const found = await page.evaluate(async () => {
      const w = window as unknown as PanelWindow & { __modules: Record<string, typeof PngCard> };
      const report = w.__panel.reports[0];
      const read = w.__modules['/cardfiles/pngCard.ts'].readCardFromPng;
      return report.kind === 'image' ? ((await read(report.blob)) ?? null) : 'no image';
    });
    expect(found).toBeNull();
    expect((await reportedImage(page, 0)).width).toBe(30);
  });

  it.each([
    ['yes', true, ['card', 'image']],
    ['no', false, ['image']],
  ] as const)('a PNG with a card, answered %s', async (_answer, accept, kinds) => {
    const page = await openPanel(fx, { pattern: [40, 60] });
    const dialogs: string[] = [];
    page.on('dialog', (d) => {
      dialogs.push(`${d.type()}: ${d.message()}`);
      void (accept ? d.accept() : d.dismiss());
    });
    await pickInPanel(page, 'card.png', 'image/png', CARD_PNG);
    await waitForReports(page, kinds.length);
    expect(dialogs).toEqual([`confirm: ${QUESTION}`]);
    expect(await reportKinds(page)).toEqual(kinds);
    const reports = await page.evaluate(() =>
      (window as unknown as PanelWindow).__panel.reports.map((r) =>
        r.kind === 'card' ? { version: r.embedded.detectedVersion, card: r.embedded.card } : { dataUrl: r.dataUrl },
      ),
    );
    if (accept) {
      expect(reports[0]).toMatchObject({ version: 'v3', card: { spec: 'chara_card_v3', data: { name: 'Mira', personality: 'Calm' } } });
    }
    // The portrait is that same PNG, card and all.
    expect(reports.at(-1)).toEqual({ dataUrl: `data:image/png;base64,${CARD_PNG.toString('base64')}` });
  });

  it('takes a PNG without a card without a question', async () => {
    const page = await openPanel(fx, { pattern: [40, 60] });
    const dialogs = acceptedDialogs(page);
    await pickInPanel(page, 'plain.png', 'image/png', PLAIN_PNG);
    await waitForReports(page, 1);
    expect(dialogs).toEqual([]);
    const image = await reportedImage(page, 0);
    expect([image.width, image.height]).toEqual([30, 45]);
    // The box re-fits to the new portrait: 30 x 45 is 2 : 3.
    await expect.poll(async () => (await page.getByTestId('card-image-preview').boundingBox())?.width).toBe(192);
  });

  it('a file dropped on the box is taken, with the browser default prevented', async () => {
    const page = await openPanel(fx, { pattern: [40, 60] });
    const prevented = await page.evaluate(async (bytes) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(bytes)], 'plain.png', { type: 'image/png' }));
      const box = document.querySelector('[data-testid="card-image-preview"]')!;
      const over = new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true });
      box.dispatchEvent(over);
      // Moving onto the picture inside the box keeps the drag-over look; leaving the box ends it.
      const img = box.querySelector('img')!;
      box.dispatchEvent(new DragEvent('dragleave', { relatedTarget: img, bubbles: true }));
      await new Promise((r) => setTimeout(r, 50));
      const keptOnChild = box.classList.contains('border-orange-500');
      box.dispatchEvent(new DragEvent('dragleave', { relatedTarget: document.body, bubbles: true }));
      // Waits for the look to end, however long the render takes (the test's limit ends a wait that never ends).
      while (!box.classList.contains('border-gray-700')) await new Promise((r) => setTimeout(r, 10));
      const clearedOnLeave = true;
      box.dispatchEvent(over);
      const drop = new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true });
      box.dispatchEvent(drop);
      return [over.defaultPrevented, drop.defaultPrevented, keptOnChild, clearedOnLeave];
    }, Array.from(PLAIN_PNG));
    expect(prevented).toEqual([true, true, true, true]);
    await waitForReports(page, 1);
    expect((await reportedImage(page, 0)).width).toBe(30);
  });
});

describe('keyboard', () => {
  const focusedTestId = (page: Page): Promise<string | null | undefined> =>
    page.evaluate(() => document.activeElement?.getAttribute('data-testid'));

  it.each(['Enter', 'Space'])('Tab reaches the portrait, named "Change image", and %s opens the picker', async (key) => {
    const page = await openPanel(fx, { pattern: [40, 60] });
    // Listening from the start: the browser then hands the picker to the test well before the key.
    const chosen = page.waitForEvent('filechooser');
    await page.keyboard.press('Tab');
    await expect.poll(() => focusedTestId(page)).toBe('card-image-preview');
    const portrait = page.getByRole('button', { name: 'Change image', exact: true });
    expect(await portrait.evaluate((e) => e === document.activeElement)).toBe(true);
    // The hint shows for the keyboard as it does under the pointer.
    await expect.poll(() => page.getByText('Click or drop to change').evaluate((e) => getComputedStyle(e.parentElement!).opacity)).toBe('1');
    await page.keyboard.press(key);
    const chooser = await chosen;
    await chooser.setFiles({ name: 'plain.png', mimeType: 'image/png', buffer: PLAIN_PNG });
    await waitForReports(page, 1);
    expect((await reportedImage(page, 0)).width).toBe(30);
  });

  it('the next Tab reaches the crop button, and Enter there opens the crop dialog, not the picker', async () => {
    const page = await openPanel(fx, { pattern: [40, 60] });
    let choosers = 0;
    page.on('filechooser', () => void choosers++);
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    await expect.poll(() => focusedTestId(page)).toBe('crop-image-button');
    await page.keyboard.press('Enter');
    await page.getByTestId('crop-dialog').waitFor();
    expect(choosers).toBe(0);
  });
});

describe('preview box look under the themes', () => {
  /** The box's border colour and background, and the hint layer's opacity, after transitions. */
  async function look(page: import('playwright-core').Page) {
    // After the 150 ms colour and opacity transitions, however long the machine takes to run them.
    return page.evaluate(async () => {
      await Promise.all(document.getAnimations().map((a) => a.finished.catch(() => undefined)));
      const box = document.querySelector<HTMLElement>('[data-testid="card-image-preview"]')!;
      const hint = [...box.querySelectorAll<HTMLElement>('div')].find((d) => d.textContent === 'Click or drop to change')!;
      const style = getComputedStyle(box);
      return { border: style.borderTopColor, background: style.backgroundColor, hint: getComputedStyle(hint).opacity };
    });
  }

  async function dragOver(page: import('playwright-core').Page): Promise<void> {
    await page.evaluate(() => {
      const box = document.querySelector('[data-testid="card-image-preview"]')!;
      box.dispatchEvent(new DragEvent('dragover', { dataTransfer: new DataTransfer(), bubbles: true, cancelable: true }));
    });
  }

  it.each([
    // theme mark, border at rest, accent border while a drag is over
    [null, 'rgb(64, 64, 64)', 'oklch(0.705 0.213 47.604)'],
    ['data-janitor-theme', 'rgb(64, 64, 64)', 'rgb(139, 92, 246)'],
    ['data-christmas-theme', 'rgb(31, 61, 46)', 'rgb(220, 38, 38)'],
  ])('under %s: border %s, #525252 under the pointer, %s and the orange tint while dragging', async (mark, rest, accent) => {
    const page = await openPanel(fx, { pattern: [400, 600] });
    if (mark) await page.evaluate((m) => document.body.setAttribute(m, ''), mark);
    await page.mouse.move(1, 1);
    const atRest = await look(page);
    expect(atRest).toMatchObject({ border: rest, hint: '0' });
    await page.getByTestId('card-image-preview').hover({ position: { x: 60, y: 120 } });
    expect(await look(page)).toMatchObject({ border: 'rgb(82, 82, 82)', hint: '1' });
    await page.mouse.move(1, 1);
    await dragOver(page);
    const dragging = await look(page);
    expect(dragging.border).toBe(accent);
    // The tint is the Classic orange at 10 % in every theme.
    expect(dragging.background).toBe('oklab(0.646 0.16725 0.145984 / 0.1)');
  });
});
