// The bio JSON file in a real Chromium: the export is a plain download "bio-export.json" holding
// the four members, two-space indented, and the downloaded file imports back.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { downloadedBytes, useBrowser } from './harness';

type BioJson = typeof import('../../web/bio/bioJson');
// Installed by openPage: loads the module above inside the page.
declare function loadBioJson(): Promise<BioJson>;

const fx = useBrowser();

async function openPage(): Promise<Page> {
  const page = await fx.newPage();
  // Vitest rewrites `import()` inside test functions, so the page gets its own loader.
  await page.evaluate(`window.loadBioJson = () => import('/bio/bioJson.ts')`);
  return page;
}

const BIO = '<p style="color:#fff">“Zoë” — 夜桜 🌸</p>\n<p>line two</p>';

describe('bio JSON file in Chromium', () => {
  it('downloads bio-export.json with the four members, two-space indented, and imports it back', async () => {
    const page = await openPage();
    const before = Date.now();
    const [download] = await Promise.all([
      page.waitForEvent('download'),
      page.evaluate(async (bio) => (await loadBioJson()).exportBioJson(bio), BIO),
    ]);
    expect(download.suggestedFilename()).toBe('bio-export.json');
    const bytes = await downloadedBytes(download);
    expect(bytes.subarray(0, 3).equals(Buffer.from([0xef, 0xbb, 0xbf]))).toBe(false);
    const text = bytes.toString('utf8');
    const file = JSON.parse(text);
    expect(Object.keys(file)).toEqual(['format', 'version', 'exportedAt', 'bio']);
    expect(file).toMatchObject({ format: 'quorvel-bio', version: 1, bio: BIO });
    expect(file.exportedAt).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(Date.parse(file.exportedAt)).toBeGreaterThanOrEqual(before - 1000);
    expect(text).toBe(JSON.stringify(file, null, 2));
    expect(text.endsWith('}')).toBe(true);
    expect(await page.evaluate(() => document.querySelectorAll('a').length)).toBe(0);

    const imported = await page.evaluate(async (content) => {
      const m = await loadBioJson();
      let received: string | null = null;
      await m.importBioJson(new File([content], 'bio-export.json', { type: 'application/json' }), '', (b) => {
        received = b;
      });
      return received;
    }, text);
    expect(imported).toBe(BIO);
  });

  it('offers no file for a blank bio and says why', async () => {
    const page = await openPage();
    const alerts: string[] = [];
    page.on('dialog', (d) => {
      alerts.push(d.message());
      void d.accept();
    });
    let downloads = 0;
    page.on('download', () => {
      downloads += 1;
    });
    await page.evaluate(async () => (await loadBioJson()).exportBioJson(' \n\t'));
    expect(alerts).toEqual(['Nothing to export - the bio is empty.']);
    expect(downloads).toBe(0);
  });
});
