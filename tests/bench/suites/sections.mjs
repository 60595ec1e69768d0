// Typing on a big card: keystroke-to-paint time in the editor page, on a card with a 100 kB
// description and a lorebook of 500 entries (about 2 MB), all entries open. A keystroke goes
// into the description, into one lorebook entry's content, and into the name. Each is timed in
// the page from the key-down event to the first frame after it has been painted (the frame's
// animation callback, then a task after it). Keystrokes are 120 ms apart, inside the 500 ms
// auto-save delay, so no auto-save write falls between them (the write follows the burst).
//
// Measured twice: on the production build (what users run) and on the dev server's
// development build of React (StrictMode draws twice; slower, shown for reference).

import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build, preview } from 'vite';
import { blankPage } from '../blankPage.mjs';
import { defineBenchmark } from '../registry.mjs';

const KEYSTROKES = 40;
/** Drawing 500 open entries takes as long as the machine needs: waits here never give up. */
const NO_LIMIT = 0;
const CONFIG = fileURLToPath(new URL('../../../vite.config.ts', import.meta.url));

/** The stored working state and settings for the big V3 card; returns the card's JSON size. */
async function storeBigCard(page, { entryCount = 500, entryLines = 50, autoGrow = {} } = {}) {
  return page.evaluate(({ entryCount, entryLines, autoGrow }) => {
    const line = 'The old forest keeps its paths hidden; travellers who stray find only the river. ';
    const content = line.repeat(entryLines); // 50 lines: about 4 kB per entry
    const entries = Array.from({ length: entryCount }, (_, i) => ({
      keys: [`key${i}`, `alias${i}`],
      content: `${i}: ${content}`,
      extensions: {},
      enabled: true,
      insertion_order: i + 1,
      id: i + 1,
      name: `Entry ${i + 1}`,
      priority: 10,
      position: 'before_char',
    }));
    const cardData = {
      name: 'Bench',
      description: line.repeat(Math.round(100_000 / line.length)),
      personality: '',
      scenario: '',
      first_mes: 'Hello',
      mes_example: '',
      creator_notes: '',
      system_prompt: '',
      post_history_instructions: '',
      alternate_greetings: [],
      tags: ['bench'],
      creator: '',
      character_version: '1.0',
      extensions: {},
      assets: [],
      nickname: '',
      creator_notes_multilingual: {},
      source: [],
      group_only_greetings: [],
      character_book: { extensions: {}, entries },
    };
    const text = JSON.stringify({ cardData, version: 'v3', imageData: null, loadedCardId: null, savedAt: Date.now() });
    localStorage.clear();
    localStorage.setItem('character-card-editor-state', text);
    localStorage.setItem(
      'quorvel-editor-settings',
      JSON.stringify({ allowOtherFormats: true, formatVersion: 'v3', janitorMode: false, autoGrow }),
    );
    return new TextEncoder().encode(JSON.stringify(cardData)).length;
  }, { entryCount, entryLines, autoGrow });
}

/** Installs the key-down-to-paint timer in the page. */
async function installTimer(page) {
  await page.evaluate(() => {
    window.keyPaint = [];
    document.addEventListener(
      'keydown',
      () => {
        const start = performance.now();
        requestAnimationFrame(() => {
          const channel = new MessageChannel();
          channel.port1.onmessage = () => window.keyPaint.push(performance.now() - start);
          channel.port2.postMessage(0);
        });
      },
      { capture: true },
    );
  });
}

async function typeInto(page, locator) {
  await locator.click({ timeout: NO_LIMIT });
  await page.keyboard.press('End');
  await page.evaluate(() => (window.keyPaint = []));
  for (let i = 0; i < KEYSTROKES; i++) {
    await page.keyboard.press(i % 5 === 4 ? 'Backspace' : 'x');
    await page.waitForTimeout(120);
  }
  const times = await page.evaluate(() => window.keyPaint.slice().sort((a, b) => a - b));
  return { median: times[times.length >> 1], p95: times[Math.floor(times.length * 0.95)], max: times[times.length - 1] };
}

async function measure(page, url, label, log) {
  await page.goto(url + '/__blank', { timeout: NO_LIMIT });
  const bytes = await storeBigCard(page);
  await page.goto(url + '/', { timeout: NO_LIMIT });
  await page.getByTestId('lorebook-header').waitFor({ timeout: NO_LIMIT });
  await page.getByTestId('portrait-loading').waitFor({ state: 'detached', timeout: NO_LIMIT });
  const count = await page.getByTestId('lorebook-count').textContent();
  if (count !== '500 entries') throw new Error(`the editor opened without the stored lorebook (${count ?? 'no book'})`);
  await installTimer(page);
  const rows = [];
  const time = async (name, locator) => {
    const t = await typeInto(page, locator);
    log(`${label}, ${name}: median ${t.median.toFixed(1)} ms, p95 ${t.p95.toFixed(1)} ms, max ${t.max.toFixed(1)} ms`);
    rows.push({ case: `${label}: key in ${name}, p95 ${t.p95.toFixed(1)} ms`, bytes, ms: t.median });
  };
  await time('name, lorebook closed', page.getByTestId('character-name'));
  await time('description (100 kB), lorebook closed', page.getByTestId('character-description'));
  await page.getByTestId('lorebook-header').click({ timeout: NO_LIMIT });
  // Entries off screen skip their rendering (content-visibility), so they are in the page but not
  // "visible" to the driver until scrolled to.
  await page.getByTestId('entry-content').nth(499).waitFor({ state: 'attached', timeout: NO_LIMIT });
  await time('name, 500 entries open', page.getByTestId('character-name'));
  await time('description (100 kB), 500 entries open', page.getByTestId('character-description'));
  await time('lorebook entry 250 content', page.getByTestId('entry-content').nth(249));
  return rows;
}

/** Builds the page for production and serves it on a preview server while `use` runs with its address. */
async function withProductionBuild(use) {
  const outDir = await mkdtemp(join(tmpdir(), 'quorvel-bench-'));
  try {
    await build({ configFile: CONFIG, logLevel: 'error', build: { outDir, emptyOutDir: true } });
    const server = await preview({
      configFile: CONFIG,
      plugins: [blankPage],
      logLevel: 'error',
      build: { outDir },
      preview: { port: 0, host: '127.0.0.1', strictPort: false },
    });
    try {
      const address = server.httpServer.address();
      return await use(`http://127.0.0.1:${address.port}`);
    } finally {
      await new Promise((resolve) => server.httpServer.close(resolve));
    }
  } finally {
    await rm(outDir, { recursive: true, force: true });
  }
}

defineBenchmark({
  name: 'sections.keystroke',
  description: 'keystroke-to-paint on a card with a 2 MB lorebook of 500 open entries and a 100 kB description',
  async run({ page, log }) {
    const devUrl = new URL(page.url()).origin;
    const rows = await withProductionBuild((url) => measure(page, url, 'production build', log));
    if (!process.env.BENCH_PRODUCTION_ONLY) rows.push(...(await measure(page, devUrl, 'development build', log)));
    return rows;
  },
});

const OPEN_SIZES = [500, 5000];
const OPEN_RUNS = 3;
/** About 400 characters per entry, so 5,000 entries fit in the page's local storage. */
const OPEN_ENTRY_LINES = 5;

/**
 * One opening of the lorebook panel: the editor starts on the stored card (its start-up time is
 * taken from navigation to the entry count in the header), then a click on the collapsed panel's
 * header is timed in the page from the click to the first frame painted after it, with every
 * entry open in the page.
 */
async function openOnce(page, url, entryCount, autoGrow) {
  await page.goto(url + '/__blank', { timeout: NO_LIMIT });
  const bytes = await storeBigCard(page, { entryCount, entryLines: OPEN_ENTRY_LINES, autoGrow: { lorebookContent: autoGrow } });
  const started = Date.now();
  await page.goto(url + '/', { timeout: NO_LIMIT });
  await page.getByTestId('lorebook-header').waitFor({ timeout: NO_LIMIT });
  await page.getByTestId('portrait-loading').waitFor({ state: 'detached', timeout: NO_LIMIT });
  const count = await page.getByTestId('lorebook-count').textContent();
  const startUp = Date.now() - started;
  if (count !== `${entryCount} entries`) throw new Error(`the editor opened without the stored lorebook (${count ?? 'no book'})`);
  await page.evaluate(() => {
    window.openPaint = new Promise((resolve) => {
      const header = document.querySelector('[data-testid="lorebook-header"]');
      header.addEventListener(
        'click',
        () => {
          const start = performance.now();
          requestAnimationFrame(() => {
            const channel = new MessageChannel();
            channel.port1.onmessage = () => resolve(performance.now() - start);
            channel.port2.postMessage(0);
          });
        },
        { capture: true, once: true },
      );
    });
  });
  await page.getByTestId('lorebook-header').click({ timeout: NO_LIMIT });
  const ms = await page.evaluate(() => window.openPaint);
  const drawn = await page.getByTestId('entry-content').count();
  if (drawn !== entryCount) throw new Error(`${drawn} of ${entryCount} entries open after the click`);
  return { ms, startUp, bytes };
}

const median = (values) => values.slice().sort((a, b) => a - b)[values.length >> 1];

defineBenchmark({
  name: 'sections.lorebook-open',
  description: 'opening the lorebook panel of 500 and 5,000 open entries (production build), content auto-grow off and on',
  async run({ page, log }) {
    return withProductionBuild(async (url) => {
      const rows = [];
      for (const autoGrow of [false, true]) {
        for (const entryCount of OPEN_SIZES) {
          const runs = [];
          for (let i = 0; i < OPEN_RUNS; i++) runs.push(await openOnce(page, url, entryCount, autoGrow));
          const ms = median(runs.map((r) => r.ms));
          const startUp = median(runs.map((r) => r.startUp));
          const label = `${entryCount} entries, auto-grow ${autoGrow ? 'on' : 'off'}`;
          log(`${label}: open ${ms.toFixed(0)} ms (runs ${runs.map((r) => r.ms.toFixed(0)).join(', ')}), start-up ${startUp} ms`);
          rows.push({ case: `${label}: click to painted panel`, bytes: runs[0].bytes, ms });
          rows.push({ case: `${label}: start-up to entry count`, bytes: runs[0].bytes, ms: startUp });
        }
      }
      return rows;
    });
  },
});
