#!/usr/bin/env node
// Takes the picture of the editor kept as web/public/screenshot.png: the page from the Vite dev
// server in Debian's Chromium, 1298 x 904, with default settings (JanitorAI mode, JanitorAI theme).
// Re-run whenever the editor's look changes:  node scripts/screenshot.mjs
import { launchChromium } from '../tests/chromium.mjs';
import { createServer } from 'vite';
import { fileURLToPath } from 'node:url';

const root = fileURLToPath(new URL('..', import.meta.url));
const output = fileURLToPath(new URL('../web/public/screenshot.png', import.meta.url));

const server = await createServer({
  configFile: root + 'vite.config.ts',
  server: { port: 0, host: '127.0.0.1', hmr: false, watch: null },
  logLevel: 'error',
  clearScreen: false,
});
await server.listen();
const address = server.httpServer?.address();
if (!address || typeof address === 'string') throw new Error('dev server has no port');

const browser = await launchChromium();
try {
  const page = await browser.newPage({ viewport: { width: 1298, height: 904 }, deviceScaleFactor: 1 });
  // Fresh storage: default settings, so JanitorAI mode, and no restored card.
  await page.goto(`http://127.0.0.1:${address.port}/`);
  await page.waitForSelector('[data-testid="editor-root"]');
  // Past the start-up: the loading box is gone and the first auto-save has been shown.
  await page.waitForSelector('[data-testid="portrait-loading"]', { state: 'detached' });
  await page.waitForSelector('[data-testid="autosave-time"]', { timeout: 5000 }).catch(() => undefined);
  await page.evaluate(() => document.fonts.ready);
  await page.waitForTimeout(300);
  await page.screenshot({ path: output });
  console.log(`screenshot: ${output}`);
} finally {
  await browser.close();
  await server.close();
}
