// Starts the one Vite dev server and the one Chromium that every browser test file shares, and
// warms the server: the first load of the editor makes Vite pre-bundle the page's dependencies
// once, before any test runs. Test files open their own browser contexts, so they stay isolated.
import type { TestProject } from 'vitest/node';
import { connectChromium, launchChromiumServer } from '../chromium.mjs';
import { WAIT_LIMIT_MS } from '../limits';
import { serverUrl, startDevServer } from './devServer';

declare module 'vitest' {
  export interface ProvidedContext {
    devServerUrl: string;
    chromiumEndpoint: string;
  }
}

export default async function setup(project: TestProject): Promise<() => Promise<void>> {
  const server = await startDevServer();
  const url = serverUrl(server);
  const chromium = await launchChromiumServer();
  const browser = await connectChromium(chromium.wsEndpoint());
  try {
    const page = await browser.newPage();
    page.setDefaultTimeout(WAIT_LIMIT_MS);
    page.setDefaultNavigationTimeout(WAIT_LIMIT_MS);
    await page.goto(url + '/');
    await page.waitForSelector('#root > *');
  } finally {
    await browser.close();
  }
  project.provide('devServerUrl', url);
  project.provide('chromiumEndpoint', chromium.wsEndpoint());
  return async () => {
    await chromium.close();
    await server.close();
  };
}
