// The page's content security policy, as the shell compiles it in, also governs the bio preview
// frame: an image from JanitorAI's approved-media host shows there, any other outside host is
// refused.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import type { BioEditorPage, mountBioEditor } from './fixtures/bioEditorPage';
import { loadedPreviewFrame } from './fixtures/bioPreviewFrame';
import { importInPage } from './fixtures/pageModules';
import { useBrowser } from './harness';

const FIXTURE_URL = '/@fs' + fileURLToPath(new URL('./fixtures/bioEditorPage.tsx', import.meta.url));
const POLICY_HEADER = fileURLToPath(new URL('../../shell/config/csp_policy.h', import.meta.url));
const APPROVED_IMAGE = 'https://ella.janitorai.com/media-approved/portrait.png';
const OTHER_IMAGE = 'https://images.example.org/portrait.png';
// A 1×1 PNG.
const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==',
  'base64',
);

type PageWindow = Window & {
  __modules: Record<string, { mountBioEditor: typeof mountBioEditor }>;
  __bio: BioEditorPage;
  __violations: string[];
};

/** The policy text as compiled into the shell: the string literals of its constant, joined. */
function shellPolicy(): string {
  const source = readFileSync(POLICY_HEADER, 'utf8');
  const constant = source.slice(source.indexOf('kContentSecurityPolicy'));
  return [...constant.slice(0, constant.indexOf(';\n')).matchAll(/"((?:[^"\\]|\\.)*)"/g)].map((m) => m[1]).join('');
}

describe('content security policy of the bio preview', () => {
  const fx = useBrowser();

  it('admits exactly the approved-media origin for images', () => {
    const imgSrc = shellPolicy()
      .split(';')
      .map((d) => d.trim().split(/\s+/))
      .find((d) => d[0] === 'img-src');
    expect(imgSrc).toEqual(['img-src', "'self'", 'data:', 'blob:', 'https://ella.janitorai.com']);
  });

  it('shows an approved image in the preview frame and refuses any other host', async () => {
    const page = await fx.newPage();
    await page.route('**/__bio-csp', (route) =>
      route.fulfill({
        contentType: 'text/html; charset=utf-8',
        headers: { 'Content-Security-Policy': shellPolicy() },
        body: '<!doctype html><html><head><meta charset="utf-8"></head><body></body></html>',
      }),
    );
    // The approved image comes a moment later, as from a far server: the test waits for it.
    await page.route(/^https:\/\/(ella\.janitorai\.com|images\.example\.org)\//, async (route) => {
      if (route.request().url() === APPROVED_IMAGE) await new Promise((r) => setTimeout(r, 1000));
      await route.fulfill({ contentType: 'image/png', body: PNG });
    });
    await page.goto(fx.baseUrl() + '/__bio-csp');
    await page.evaluate(() => localStorage.setItem('quorvel-bio-view-mode', 'preview'));
    await importInPage(page, FIXTURE_URL);
    await page.evaluate((url) => {
      const w = window as unknown as PageWindow;
      w.__violations = [];
      w.__bio = w.__modules[url].mountBioEditor(document.body, '<p>no images yet</p>');
    }, FIXTURE_URL);
    const frame = await loadedPreviewFrame(page);

    await page.evaluate(
      ({ approved, other }) => {
        const w = window as unknown as PageWindow;
        const doc = document.querySelector<HTMLIFrameElement>('[data-testid="bio-preview"]')!.contentDocument!;
        doc.addEventListener('securitypolicyviolation', (e) => w.__violations.push(`${e.effectiveDirective} ${e.blockedURI}`));
        w.__bio.setValue(`<img id="approved" src="${approved}"><img id="other" src="${other}">`);
      },
      { approved: APPROVED_IMAGE, other: OTHER_IMAGE },
    );
    // Polled from this page: the frame runs no script of its own, so nothing can wait inside it.
    // Both images must be there, each loaded or refused: a frame without them yet has none to wait for.
    await page.waitForFunction(() => {
      const doc = document.querySelector<HTMLIFrameElement>('[data-testid="bio-preview"]')!.contentDocument!;
      return ['approved', 'other'].every((id) => doc.querySelector<HTMLImageElement>(`img#${id}`)?.complete === true);
    });
    await expect.poll(() => page.evaluate(() => (window as unknown as PageWindow).__violations)).toEqual([
      `img-src ${OTHER_IMAGE}`,
    ]);
    expect(await frame.evaluate(() => [...document.images].map((img) => [img.id, img.naturalWidth]))).toEqual([
      ['approved', 1],
      ['other', 0],
    ]);
  });
});
