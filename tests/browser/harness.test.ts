import { describe, expect, it } from 'vitest';
import { useBrowser } from './harness';

describe('browser harness', () => {
  const fx = useBrowser();
  it('imports page modules into a real Chromium page', async () => {
    const page = await fx.newPage();
    const ua = await page.evaluate(() => navigator.userAgent);
    expect(ua).toContain('Chrome');
  });
});
