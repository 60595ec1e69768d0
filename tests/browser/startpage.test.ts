// The start page as built: its head and its one empty root element, the page starting under the
// desktop shell's content security policy, and the web-app manifest with its icons.
import type { Browser, Page } from 'playwright-core';
import { build } from 'vite';
import { createServer, type Server } from 'node:http';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchChromium } from './harness';

// The shell's policy, without the bridge's own address.
const POLICY =
  "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; " +
  "font-src 'self'; connect-src 'self'";

const TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.json': 'application/json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
};

const TITLE = 'Character Card Editor - Create & Edit AI Roleplay Characters';
const OG_DESCRIPTION =
  'A web-based editor for creating and editing character cards used in AI roleplay applications. ' +
  'Supports Tavern Card V1, V2, and V3 specifications.';

describe('start page', () => {
  let dist = '';
  let server: Server | undefined;
  let browser: Browser | undefined;
  let origin = '';

  beforeAll(async () => {
    dist = await mkdtemp(join(tmpdir(), 'quorvel-startpage-'));
    await build({
      configFile: fileURLToPath(new URL('../../vite.config.ts', import.meta.url)),
      build: { outDir: dist, emptyOutDir: true },
      logLevel: 'error',
    });
    // Serves the built files as the shell does: a name asked for under a deeper path is tried with
    // its leading folders dropped, and every unknown path gets the start page. Asked as "localhost"
    // it is a plain static host that keeps the page in the subfolder /sub/: the files as they are
    // there, nothing anywhere else.
    server = createServer((req, res) => {
      void (async () => {
        const path = normalize(decodeURIComponent((req.url ?? '/').split('?')[0])).replace(/^(\.\.[/\\])+/, '');
        const staticHost = (req.headers.host ?? '').startsWith('localhost:');
        const parts = path.split('/').filter((p) => p !== '');
        const candidates = staticHost
          ? parts[0] === 'sub'
            ? [parts.length === 1 ? 'index.html' : parts.slice(1).join('/')]
            : []
          : [...parts.map((_, i) => parts.slice(i).join('/')), 'index.html'];
        let file = '';
        let body: Buffer | undefined;
        for (const candidate of candidates) {
          file = join(dist, candidate === '' ? 'index.html' : candidate);
          body = await readFile(file).catch(() => undefined);
          if (body) break;
        }
        if (!body) {
          res.statusCode = 404;
          res.end();
          return;
        }
        const type = TYPES[extname(file)] ?? 'application/octet-stream';
        res.setHeader('Content-Type', type);
        if (type.startsWith('text/html')) res.setHeader('Content-Security-Policy', POLICY);
        res.end(body);
      })();
    });
    await new Promise<void>((resolve) => server?.listen(0, '127.0.0.1', resolve));
    const address = server.address();
    if (!address || typeof address === 'string') throw new Error('no port');
    origin = `http://127.0.0.1:${address.port}`;
    browser = await launchChromium();
  });

  afterAll(async () => {
    await browser?.close();
    await new Promise((resolve) => server?.close(resolve));
    if (dist) await rm(dist, { recursive: true, force: true });
  });

  async function openPage(path = '/'): Promise<Page> {
    if (!browser) throw new Error('browser not started');
    const page = await browser.newPage();
    await page.addInitScript(() => {
      const violations: string[] = [];
      (window as unknown as { __violations: string[] }).__violations = violations;
      document.addEventListener('securitypolicyviolation', (e) => violations.push(`${e.violatedDirective} ${e.blockedURI}`));
    });
    await page.goto(path.startsWith('/sub/') ? origin.replace('127.0.0.1', 'localhost') + path : origin + path);
    return page;
  }

  it('names its files in the head and holds only the empty root element', async () => {
    const html = await readFile(join(dist, 'index.html'), 'utf8');
    const page = await openPage();
    const shape = await page.evaluate((text) => {
      const doc = new DOMParser().parseFromString(text, 'text/html');
      const meta = (selector: string) => doc.querySelector(`meta[${selector}]`)?.getAttribute('content') ?? null;
      const link = (rel: string) =>
        [...doc.querySelectorAll(`link[rel="${rel}"]`)].map((l) => ({
          href: l.getAttribute('href'),
          type: l.getAttribute('type'),
          sizes: l.getAttribute('sizes'),
        }));
      return {
        lang: doc.documentElement.lang,
        charset: doc.characterSet,
        firstHeadChild: doc.head.firstElementChild?.outerHTML,
        viewport: meta('name="viewport"'),
        apple: [
          meta('name="apple-mobile-web-app-capable"'),
          meta('name="apple-mobile-web-app-status-bar-style"'),
          meta('name="apple-mobile-web-app-title"'),
          meta('name="mobile-web-app-capable"'),
        ],
        manifest: link('manifest'),
        icons: link('icon'),
        touchIcon: link('apple-touch-icon'),
        title: doc.title,
        metaTitle: meta('name="title"'),
        description: meta('name="description"'),
        keywords: meta('name="keywords"'),
        og: ['type', 'title', 'description', 'image'].map((p) => meta(`property="og:${p}"`)),
        twitter: ['card', 'title', 'description', 'image'].map((p) => meta(`name="twitter:${p}"`)),
        themeColor: meta('name="theme-color"'),
        scripts: [...doc.scripts].map((s) => ({
          type: s.type,
          src: s.getAttribute('src'),
          crossorigin: s.hasAttribute('crossorigin'),
          inline: s.textContent?.trim() ?? '',
        })),
        styleSheets: link('stylesheet').map((l) => l.href),
        styleSheetsCrossorigin: [...doc.querySelectorAll('link[rel="stylesheet"]')].every((l) =>
          l.hasAttribute('crossorigin'),
        ),
        inlineStyles: doc.querySelectorAll('style, [style]').length,
        body: [...doc.body.children].map((e) => ({ tag: e.tagName, id: e.id, html: e.innerHTML })),
      };
    }, html);

    expect(shape.lang).toBe('en');
    expect(shape.charset).toBe('UTF-8');
    expect(shape.firstHeadChild).toBe('<meta charset="UTF-8">');
    expect(shape.viewport).toBe('width=device-width, initial-scale=1.0, maximum-scale=1.0, user-scalable=no');
    expect(shape.apple).toEqual(['yes', 'black-translucent', 'Card Editor', 'yes']);
    expect(shape.manifest).toEqual([{ href: './manifest.json', type: null, sizes: null }]);
    expect(shape.icons).toEqual([
      { href: './icon.svg', type: 'image/svg+xml', sizes: null },
      { href: './favicon-32.png', type: 'image/png', sizes: '32x32' },
    ]);
    expect(shape.touchIcon).toEqual([{ href: './apple-touch-icon.png', type: null, sizes: null }]);
    expect(shape.title).toBe(TITLE);
    expect(shape.metaTitle).toBe(TITLE);
    expect(shape.description).toBe(
      'A web-based editor for creating and editing character cards used in AI roleplay applications. ' +
        'Supports Tavern Card V1, V2, and V3 specifications with lorebook and asset management.',
    );
    expect(shape.keywords).toMatch(/character card/);
    expect(shape.og).toEqual(['website', TITLE, OG_DESCRIPTION, './icon-512.png']);
    expect(shape.twitter).toEqual(['summary', TITLE, OG_DESCRIPTION, './icon-512.png']);
    expect(shape.themeColor).toBe('#171717');
    // One module script from a file, one style sheet, nothing inline.
    expect(shape.scripts).toHaveLength(1);
    expect(shape.scripts[0]).toMatchObject({ type: 'module', crossorigin: true, inline: '' });
    // Named relatively, so the page works wherever it is served from.
    expect(shape.scripts[0].src).toMatch(/^\.\/assets\/index-[\w-]+\.js$/);
    expect(shape.styleSheets).toHaveLength(1);
    expect(html).toMatch(/<link rel="stylesheet" crossorigin href="\.\/assets\/index-[\w-]+\.css">/);
    expect(shape.styleSheetsCrossorigin).toBe(true);
    expect(shape.inlineStyles).toBe(0);
    expect(shape.body).toEqual([{ tag: 'DIV', id: 'root', html: '' }]);
  });

  it.each(['/', '/some/deep/path', '/sub/', '/sub/index.html'])('starts the editor at %s under the shell policy without a violation', async (path) => {
    const page = await openPage(path);
    await page.getByRole('heading', { name: 'Character Card Editor' }).waitFor();
    expect(await page.evaluate(() => (window as unknown as { __violations: string[] }).__violations)).toEqual([]);
    expect(await page.title()).toBe(TITLE);
  });

  it.each(['/', '/some/deep/path', '/sub/'])(
    'at %s leaves the settings panel, the section builder and the crop dialog out of the first script and opens each under the shell policy',
    async (path) => {
      // A test id that only each of the three views renders.
      const own = ['advanced-toggle', 'bio-builder-status', 'crop-cancel'];
      const html = await readFile(join(dist, 'index.html'), 'utf8');
      const first = /<script[^>]*src="\.\/(assets\/[^"]+\.js)"/.exec(html)?.[1] ?? '';
      const firstScript = await readFile(join(dist, first), 'utf8');
      expect(own.filter((id) => firstScript.includes(id))).toEqual([]);

      const page = await openPage(path);
      await page.getByRole('button', { name: 'Settings' }).click();
      await page.getByTestId('advanced-toggle').waitFor();
      await page.getByTestId('tab-builder').click();
      await page.getByTestId('bio-builder-status').waitFor();
      await page.getByTestId('crop-image-button').click();
      await page.getByTestId('crop-dialog').waitFor();
      await page.getByTestId('crop-cancel').click();
      await page.getByTestId('crop-dialog').waitFor({ state: 'detached' });
      expect(await page.evaluate(() => (window as unknown as { __violations: string[] }).__violations)).toEqual([]);
    },
  );

  it('carries the web-app manifest, and every icon and image loads at its declared size', async () => {
    const page = await openPage();
    const manifest = await page.evaluate(async () => (await fetch('./manifest.json')).json());
    expect(manifest).toEqual({
      name: 'Character Card Editor',
      short_name: 'Card Editor',
      description: 'Create and edit character cards for AI roleplay applications',
      start_url: './',
      display: 'standalone',
      background_color: '#171717',
      theme_color: '#171717',
      orientation: 'any',
      icons: [
        { src: 'icon.svg', sizes: 'any', type: 'image/svg+xml', purpose: 'any' },
        { src: 'icon-192.png', sizes: '192x192', type: 'image/png', purpose: 'any' },
        { src: 'icon-512.png', sizes: '512x512', type: 'image/png', purpose: 'any' },
      ],
    });

    const images: [string, string][] = [
      ...manifest.icons.map((icon: { src: string; sizes: string }) => [icon.src, icon.sizes] as [string, string]),
      ['favicon-32.png', '32x32'],
      ['apple-touch-icon.png', '180x180'],
      ['jolly-roger.svg', 'any'],
      ['screenshot.png', '1298x904'],
    ];
    const loaded = await page.evaluate(
      (names) =>
        Promise.all(
          names.map(
            (name) =>
              new Promise<string>((resolve) => {
                const image = new Image();
                image.onload = () => resolve(`${image.naturalWidth}x${image.naturalHeight}`);
                image.onerror = () => resolve('failed');
                image.src = `./${name}`;
              }),
          ),
        ),
      images.map(([name]) => name),
    );
    images.forEach(([name, sizes], i) => {
      if (sizes === 'any') expect(loaded[i], name).toMatch(/^[1-9]\d*x[1-9]\d*$/);
      else expect(loaded[i], name).toBe(sizes);
    });

    expect(await page.evaluate(async () => (await fetch('./_redirects')).text())).toBe('/*  /index.html  200\n');
  });
});
