// The editor's main road in the real shell under Xvfb: the page reads a Blob, imports a PNG card
// through the import picker, changes the layout, and exports a PNG into a granted export folder
// (after the picked file changed on disk); the file on disk carries the card.
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { createEmptyCard, type CardRecord } from '../../web/model/card';
import { stringifyJson } from '../../web/model/json';
import { toV2, toV3 } from '../../web/model/layouts';
import { extractCardFromPngBytes, writeCardToPngBytes } from '../../web/cardfiles/pngCard';
import { decodeTextChunk, readPngChunks } from '../../web/cardfiles/pngChunks';
import { tempDir } from './shell';
import { useShellSessions } from './session';
import type { Session } from './webdriver';

const { open } = useShellSessions();

// A 1x1 PNG portrait.
const PORTRAIT = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==',
  'base64',
);
const CARD: CardRecord = {
  ...createEmptyCard(),
  name: 'Mira ✓',
  description: 'A ranger from the north. Zoë says «bonjour» 😀',
  system_prompt: 'Stay in character.',
  tags: ['elf', 'ranger'],
  alternate_greetings: ['Hi'],
};

// Waits until the page holds an element for the selector whose text satisfies `state`, and
// answers that text.
function waitForText(session: Session, selector: string, state = 'true'): Promise<string> {
  return session.run<string>(
    `const [selector] = args;
     for (;;) {
       const el = document.querySelector(selector);
       const text = el?.textContent ?? null;
       if (text !== null && (${state})) return text;
       await new Promise((r) => setTimeout(r, 20));
     }`,
    selector,
  );
}

async function clickButton(session: Session, label: string, within = ''): Promise<void> {
  await session.click(await session.find('xpath', `${within}//button[normalize-space()='${label}']`));
}

async function clickTestId(session: Session, testId: string): Promise<void> {
  await waitForText(session, `[data-testid="${testId}"]`);
  await session.click(await session.find('css selector', `[data-testid="${testId}"]`));
}

describe('the editor in the desktop window', () => {
  const dataDir = tempDir('editor');
  const exportDir = join(tempDir('editor-export'), 'Cards ä');
  mkdirSync(exportDir, { recursive: true });
  const cardPng = join(tempDir('editor-import'), 'Mira card.png');
  writeFileSync(cardPng, writeCardToPngBytes(new Uint8Array(PORTRAIT), CARD, 'v2'));
  let session: Session;

  beforeAll(async () => {
    // The native dialogs in order: the export folder pick, then the card-in-image question.
    session = await open(dataDir, [exportDir, 'Ok']);
  });
  afterAll(async () => {
    await session?.end();
  });

  it('reads a Blob in the page', async () => {
    expect(
      await session.run(`
        const blob = new Blob([new Uint8Array([1, 2, 255])]);
        return { text: await new Blob(['abc']).text(), bytes: Array.from(new Uint8Array(await blob.arrayBuffer())) };`),
    ).toEqual({ text: 'abc', bytes: [1, 2, 255] });
  });

  it('imports a PNG card, exports it as V3 into the export folder, and the file carries the card', async () => {
    // Grant the export folder and unlock the other layouts in the settings panel.
    await clickButton(session, 'Settings');
    await clickTestId(session, 'export-folder-choose');
    expect(await waitForText(session, '[data-testid="export-folder-path"]')).toBe(exportDir);
    await clickTestId(session, 'advanced-toggle');
    // Brought to the middle of the window first: where the driver's own scrolling leaves the box,
    // its click is reported as intercepted.
    await waitForText(session, '[data-testid="toggle-allow-other-formats"]');
    await session.execute(`document.querySelector('[data-testid="toggle-allow-other-formats"]').scrollIntoView({ block: 'center' });`);
    await session.click(await session.find('css selector', '[data-testid="toggle-allow-other-formats"]'));
    await clickButton(session, 'Settings');

    // Pick the card through the import picker; the question is answered OK.
    await session.sendKeys(await session.find('css selector', '[data-testid="import-file-input"]'), cardPng);
    expect(await waitForText(session, '[data-testid="status-message"]', `text.startsWith('PNG imported')`)).toBe('PNG imported (V2)');
    const portrait = await session.execute<string>(`return document.querySelector('img[alt="Character card"]')?.getAttribute('src');`);
    expect(portrait).toBe(`data:image/png;base64,${readFileSync(cardPng).toString('base64')}`);
    // The picked file changes on disk afterwards; the portrait the editor holds does not.
    writeFileSync(cardPng, PORTRAIT);

    // Edit: the card is now written as V3. The status panel lies over the format selector until
    // it goes, 3 s after it came.
    await session.run(`while (document.querySelector('[data-testid="status-message"]')) await new Promise((r) => setTimeout(r, 50));`);
    await clickButton(session, 'V3', `//*[@data-testid="format-selector-wide"]`);
    expect(await waitForText(session, '[data-testid="editing-layout"]', `text === 'V3'`)).toBe('V3');

    await clickButton(session, 'Export PNG');
    expect(await waitForText(session, '[data-testid="status-message"]', `text.startsWith('PNG exported')`)).toBe('PNG exported (V3)');
    const written = join(exportDir, 'Mira ✓.png');
    expect(existsSync(written)).toBe(true);
    const bytes = new Uint8Array(readFileSync(written));
    const keywords = readPngChunks(bytes)
      .filter((chunk) => chunk.name === 'tEXt')
      .map((chunk) => decodeTextChunk(chunk.data).keyword);
    expect(keywords).toEqual(['ccv3']);
    const embedded = extractCardFromPngBytes(bytes);
    expect(embedded?.detectedVersion).toBe('v3');
    // The card read from the V2 file, written as V3: every V2 member came through.
    expect(stringifyJson(embedded?.card)).toBe(stringifyJson(toV3(CARD)));
    expect(stringifyJson((embedded?.card as { data: unknown }).data)).toContain(stringifyJson(toV2(CARD).data).slice(1, -1));
  });
});
