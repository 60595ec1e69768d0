// Shared set-up for tests that need a real engine: Debian's Chromium driven by playwright-core,
// and the page's own modules served by the run's Vite dev server so a test can import them in the
// page.
import type { Browser, BrowserContext, Download, Page } from 'playwright-core';
import { afterAll, beforeAll, inject } from 'vitest';
import { CHROMIUM_ARGS, CHROMIUM_PATH, connectChromium, launchChromium } from '../chromium.mjs';

export { CHROMIUM_ARGS, CHROMIUM_PATH, launchChromium };
export { serverUrl, startDevServer } from './devServer';

export interface BrowserFixture {
  readonly browser: () => Browser;
  readonly baseUrl: () => string;
  /** A fresh context and page at the blank page (or `path`), closed after the file's tests. */
  readonly newPage: (path?: string) => Promise<Page>;
}

/** The address of the dev server that global-setup.ts started for this run. */
export function devServerUrl(): string {
  return inject('devServerUrl');
}

/**
 * Registers beforeAll/afterAll hooks that connect the test file to the run's shared Chromium;
 * pages come from the run's shared dev server. Each page gets a browser context of its own
 * (its own storage), with downloads accepted; the file's contexts close after its tests.
 */
export function useBrowser(): BrowserFixture {
  let browser: Browser | undefined;
  const contexts: BrowserContext[] = [];
  beforeAll(async () => {
    browser = await connectChromium(inject('chromiumEndpoint'));
  });
  afterAll(async () => {
    await Promise.all(contexts.map((c) => c.close().catch(() => undefined)));
    await browser?.close();
  });
  return {
    browser: () => {
      if (!browser) throw new Error('browser not started');
      return browser;
    },
    baseUrl: devServerUrl,
    newPage: async (path = '/__blank') => {
      if (!browser) throw new Error('browser not started');
      const context = await browser.newContext({ acceptDownloads: true });
      patientContext(context);
      contexts.push(context);
      const page = await context.newPage();
      page.on('pageerror', (e) => console.error('[page error]', e.message));
      await page.goto(devServerUrl() + path);
      return page;
    },
  };
}

/**
 * Lets the context's waits (an element to appear, a click to land, a download to start) take as
 * long as a loaded machine needs; playwright's own default gives up after 30 s, and the test's
 * limit is what ends a wait that never ends.
 */
export function patientContext(context: BrowserContext): BrowserContext {
  context.setDefaultTimeout(110_000);
  return context;
}

/** The bytes of a finished download (the shared browser runs apart, so read it as a stream). */
export async function downloadedBytes(download: Download): Promise<Buffer> {
  const parts: Buffer[] = [];
  for await (const part of await download.createReadStream()) parts.push(Buffer.from(part as Uint8Array));
  return Buffer.concat(parts);
}

/** A JPEG the page draws: one colour filling width by height pixels. */
export async function jpegBytes(page: Page, width: number, height: number, fill = '#000000', quality?: number): Promise<Buffer> {
  const bytes = await page.evaluate(
    async ({ width, height, fill, quality }) => {
      const canvas = document.createElement('canvas');
      [canvas.width, canvas.height] = [width, height];
      const ctx = canvas.getContext('2d')!;
      ctx.fillStyle = fill;
      ctx.fillRect(0, 0, width, height);
      const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, 'image/jpeg', quality));
      return Array.from(new Uint8Array(await blob!.arrayBuffer()));
    },
    { width, height, fill, quality },
  );
  return Buffer.from(bytes);
}
