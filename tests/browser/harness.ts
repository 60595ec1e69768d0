// Shared set-up for tests that need a real engine: Debian's Chromium driven by playwright-core,
// and the page's own modules served by the run's Vite dev server so a test can import them in the
// page.
import type { Browser, BrowserContext, Download, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, inject } from 'vitest';
import { CHROMIUM_ARGS, CHROMIUM_PATH, connectChromium, launchChromium as launchBrowser } from '../chromium.mjs';
import { WAIT_LIMIT_MS } from '../limits';

export { CHROMIUM_ARGS, CHROMIUM_PATH };
export { serverUrl, startDevServer } from './devServer';

export interface BrowserFixture {
  /** The run's shared Chromium; every context made through it is patient (`patientContext`). */
  readonly browser: () => Browser;
  readonly baseUrl: () => string;
  /** A fresh context and page at the blank page (or `path`), closed when the test ends. */
  readonly newPage: (path?: string) => Promise<Page>;
}

/** The fixture of a file that uses the run's shared Chromium. */
export interface SharedBrowserFixture extends BrowserFixture {
  /**
   * One page that the tests of the file share, opened by the first call of the function returned
   * (at the blank page, then made ready by `prepare`) and closed when the file's tests end. For
   * tests that each mount what they need into the page and take it away again: they then pay
   * neither for a browser context nor for loading the page's modules each.
   */
  readonly filePage: (prepare?: (page: Page) => Promise<void>) => () => Promise<Page>;
}

/** The address of the dev server that global-setup.ts started for this run. */
export function devServerUrl(): string {
  return inject('devServerUrl');
}

/**
 * Registers the hooks that connect the test file to the run's shared Chromium; pages come from
 * the run's shared dev server. Each page gets a browser context of its own (its own storage),
 * with downloads accepted. Every context a test opens through this browser (by `newPage` or by
 * `browser().newContext`) is closed when the test ends, so that the pages of finished tests do not
 * weigh on the browser that all the files share; those of `filePage` live until the file ends.
 */
export function useBrowser(): SharedBrowserFixture {
  let browser: Browser | undefined;
  let opened: BrowserContext[] = [];
  const kept = new Set<BrowserContext>();
  beforeAll(async () => {
    browser = patientBrowser(await connectChromium(inject('chromiumEndpoint')), (context) => opened.push(context));
  });
  afterEach(async () => {
    const done = opened.filter((context) => !kept.has(context));
    opened = opened.filter((context) => kept.has(context));
    await Promise.all(done.map((context) => context.close().catch(() => undefined)));
  });
  afterAll(async () => {
    await Promise.all([...kept].map((context) => context.close().catch(() => undefined)));
    await browser?.close();
  });
  const fx: SharedBrowserFixture = {
    browser: () => {
      if (!browser) throw new Error('browser not started');
      return browser;
    },
    baseUrl: devServerUrl,
    newPage: async (path = '/__blank') => {
      const context = await fx.browser().newContext({ acceptDownloads: true });
      const page = await context.newPage();
      page.on('pageerror', (e) => console.error('[page error]', e.message));
      await page.goto(devServerUrl() + path);
      return page;
    },
    filePage: (prepare = async () => undefined) => {
      let opening: Promise<Page> | undefined;
      return () =>
        (opening ??= (async () => {
          const page = await fx.newPage();
          kept.add(page.context());
          await prepare(page);
          return page;
        })());
    },
  };
  return fx;
}

/**
 * Lets the context's waits (a page to load, an element to appear, a click to land, a download to
 * start) take as long as a loaded machine needs: playwright's own limits (30 s) are tuned to a
 * quiet one.
 */
export function patientContext(context: BrowserContext): BrowserContext {
  context.setDefaultTimeout(WAIT_LIMIT_MS);
  context.setDefaultNavigationTimeout(WAIT_LIMIT_MS);
  return context;
}

/**
 * Makes every context that `browser` opens patient (`patientContext`), the one its own `newPage`
 * opens included (it opens it through `newContext`), and tells `opened` of each.
 */
export function patientBrowser(browser: Browser, opened: (context: BrowserContext) => void = () => undefined): Browser {
  const newContext = browser.newContext.bind(browser);
  browser.newContext = async (options) => {
    const context = await newContext(options);
    opened(context);
    return patientContext(context);
  };
  return browser;
}

/** A Chromium of the test's own, for what the shared one cannot do; its contexts are patient. */
export async function launchChromium(): Promise<Browser> {
  return patientBrowser(await launchBrowser());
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
