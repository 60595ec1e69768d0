// Shared set-up for tests that need a real engine: Debian's Chromium driven by playwright-core,
// and the page's own modules served by a Vite dev server so a test can import them in the page.
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { CHROMIUM_ARGS, CHROMIUM_PATH, launchChromium } from '../chromium.mjs';
import { createServer, type Plugin, type ViteDevServer } from 'vite';
import { afterAll, beforeAll } from 'vitest';
import { fileURLToPath } from 'node:url';

export { CHROMIUM_ARGS, CHROMIUM_PATH, launchChromium };

/** An empty page under the dev server's origin, for tests that import page modules directly. */
const blankPage: Plugin = {
  name: 'quorvel-test-blank-page',
  configureServer(server) {
    server.middlewares.use('/__blank', (_req, res) => {
      res.setHeader('Content-Type', 'text/html; charset=utf-8');
      res.end('<!doctype html><html><head><meta charset="utf-8"><title>test</title></head><body></body></html>');
    });
  },
};

export async function startDevServer(): Promise<ViteDevServer> {
  const server = await createServer({
    configFile: fileURLToPath(new URL('../../vite.config.ts', import.meta.url)),
    plugins: [blankPage],
    server: { port: 0, host: '127.0.0.1', strictPort: false, hmr: false, watch: null },
    logLevel: 'error',
    clearScreen: false,
  });
  await server.listen();
  return server;
}

export function serverUrl(server: ViteDevServer): string {
  const address = server.httpServer?.address();
  if (!address || typeof address === 'string') throw new Error('dev server has no port');
  return `http://127.0.0.1:${address.port}`;
}

export interface BrowserFixture {
  readonly browser: () => Browser;
  readonly baseUrl: () => string;
  /** A fresh context and page at the blank page (or `path`), closed after the file's tests. */
  readonly newPage: (path?: string) => Promise<Page>;
}

/**
 * Registers beforeAll/afterAll hooks that start one dev server and one Chromium for the test file.
 * Pages opened with `newPage` run with downloads accepted.
 */
export function useBrowser(): BrowserFixture {
  let browser: Browser | undefined;
  let server: ViteDevServer | undefined;
  const contexts: BrowserContext[] = [];
  beforeAll(async () => {
    [server, browser] = await Promise.all([startDevServer(), launchChromium()]);
  });
  afterAll(async () => {
    await Promise.all(contexts.map((c) => c.close().catch(() => undefined)));
    await browser?.close();
    await server?.close();
  });
  return {
    browser: () => {
      if (!browser) throw new Error('browser not started');
      return browser;
    },
    baseUrl: () => {
      if (!server) throw new Error('server not started');
      return serverUrl(server);
    },
    newPage: async (path = '/__blank') => {
      if (!browser || !server) throw new Error('browser not started');
      const context = await browser.newContext({ acceptDownloads: true });
      contexts.push(context);
      const page = await context.newPage();
      page.on('pageerror', (e) => console.error('[page error]', e.message));
      await page.goto(serverUrl(server) + path);
      return page;
    },
  };
}
