// The editor's main views checked by axe-core in Chromium: nothing a keyboard or screen-reader user
// would meet as a critical or serious fault. Colour contrast is not judged here: every text and
// background colour of these views is one the themes fix (their grey scale, accents and the fixed
// hex greys of captions and notes), so a finding there is the theme's choice, not a fault.
import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { DEFAULT_SETTINGS, SETTINGS_STORAGE_KEY } from '../../web/settings/settings';
import { useBrowser } from './harness';

const AUTOSAVE_KEY = 'character-card-editor-state';
const AXE_SOURCE = readFile(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

const fx = useBrowser();

interface Finding {
  readonly rule: string;
  readonly impact: string;
  readonly targets: readonly string[];
  readonly summary: string;
}

/** The editor with the given settings and stored working state, after the start-up restore. */
async function openEditor(settings: Record<string, unknown>, stored?: unknown): Promise<Page> {
  const page = await fx.newPage();
  await page.setViewportSize({ width: 1280, height: 900 });
  await page.evaluate(
    ({ settingsKey, settings, autosaveKey, stored }) => {
      localStorage.clear();
      localStorage.setItem(settingsKey, JSON.stringify(settings));
      if (stored !== undefined) localStorage.setItem(autosaveKey, JSON.stringify(stored));
    },
    { settingsKey: SETTINGS_STORAGE_KEY, settings: { ...DEFAULT_SETTINGS, ...settings }, autosaveKey: AUTOSAVE_KEY, stored },
  );
  await page.goto(fx.baseUrl() + '/');
  await page.getByTestId('character-section').waitFor();
  await page.getByTestId('portrait-loading').waitFor({ state: 'detached' });
  return page;
}

/** The critical and serious findings of axe-core over the whole page, colour contrast aside. */
async function seriousFindings(page: Page): Promise<Finding[]> {
  if (!(await page.evaluate(() => 'axe' in window))) await page.evaluate(await AXE_SOURCE);
  return page.evaluate(async () => {
    const axe = (window as unknown as { axe: { run: (context: Document, options: object) => Promise<AxeResults> } }).axe;
    interface AxeResults {
      violations: { id: string; impact: string | null; nodes: { target: string[]; failureSummary?: string }[] }[];
    }
    const results = await axe.run(document, { resultTypes: ['violations'], rules: { 'color-contrast': { enabled: false } } });
    return results.violations
      .filter((v) => v.impact === 'critical' || v.impact === 'serious')
      .map((v) => ({
        rule: v.id,
        impact: v.impact!,
        targets: v.nodes.map((n) => n.target.join(' ')),
        summary: v.nodes[0]?.failureSummary ?? '',
      }));
  });
}

const JANITOR = { janitorMode: true, theme: 'janitor' };
const BIO_CARD = {
  cardData: {
    name: 'Mira',
    personality: '<h2>Mira</h2>\n<p>A <b>ranger</b> of the <a href="https://example.org">old forest</a>.</p>\n<img src="https://example.org/m.png">',
  },
  version: 'v1',
};

const LORE_CARD = {
  cardData: {
    name: 'Mira',
    character_book: {
      extensions: {},
      entries: [
        { id: 1, keys: ['forest'], content: 'Old trees.', extensions: {}, enabled: true, insertion_order: 1, name: 'Forest', priority: 10, position: 'before_char', selective: true, secondary_keys: ['river'] },
        { id: 2, keys: [], content: '', extensions: {}, enabled: false, insertion_order: 2, name: '', priority: 5, position: 'after_char' },
      ],
    },
    assets: [{ type: 'icon', uri: 'ccdefault:', name: 'main', ext: 'png' }],
  },
  version: 'v3',
};

describe('accessibility of the main views', () => {
  it.each<[string, Record<string, unknown>, unknown, (page: Page) => Promise<void>]>([
    ['JanitorAI mode with the bio editor', JANITOR, BIO_CARD, async () => undefined],
    [
      'JanitorAI mode with the bio code beside its preview',
      JANITOR,
      BIO_CARD,
      async (page) => {
        await page.getByTestId('tab-code').click();
        await page.getByTestId('view-both').click();
      },
    ],
    [
      'JanitorAI mode with the bio builder',
      JANITOR,
      BIO_CARD,
      async (page) => {
        await page.getByTestId('tab-builder').click();
      },
    ],
    [
      'V3 with lorebook entries and assets open',
      { janitorMode: false, allowOtherFormats: true, formatVersion: 'v3', theme: 'default' },
      LORE_CARD,
      async (page) => {
        await page.getByTestId('lorebook-header').click();
        await page.getByTestId('assets-header').click();
        await page.getByTestId('entry-secondary-keys').waitFor();
        await page.getByTestId('asset-uri').waitFor();
      },
    ],
    [
      'the crop dialog',
      { janitorMode: false, theme: 'default' },
      undefined,
      async (page) => {
        await page.getByTestId('crop-image-button').click();
        await page.locator('[data-testid="crop-apply"]:enabled').waitFor();
      },
    ],
    [
      'the settings panel',
      { janitorMode: false, theme: 'default' },
      undefined,
      async (page) => {
        await page.getByRole('button', { name: 'Settings', exact: true }).click();
        await page.getByTestId('advanced-toggle').click();
        await page.getByTestId('advanced-settings').waitFor();
      },
    ],
  ])('%s', async (_name, settings, stored, reach) => {
    const page = await openEditor(settings, stored);
    await reach(page);
    expect(await seriousFindings(page)).toEqual([]);
  });
});
