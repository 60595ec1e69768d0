// The bio editor on a big bio (about 200 kB: 300 commented sections, 600 links, 300 approved
// images, long lines): the time of the three text functions that run on every keystroke (lintBio,
// scanBioSections, scanBioLinks), and typing into the code box: keystroke-to-paint time beside a
// bare text box holding the same text in the same page, the mirror's layout reads per keystroke,
// and the preview images fetched again while typing. Typing is measured on the production build of
// a page holding the bio editor alone (the browser test fixture) and on the dev server's
// development build of React for reference, in the "HTML" view and in "Both" (where the preview
// frame takes every change too). The approved-image host is answered as if offline, so an image
// element made anew asks again; every such request is counted.
/* global benchTime */

import { mkdtemp, readdir, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build, preview } from 'vite';
import {
  addBareBox,
  APPROVED_HOST,
  bigBio,
  describeFigures,
  installTyping,
  KEYSTROKES,
  startTyping,
  typingFigures,
} from '../bioTyping.mjs';
import { defineBenchmark } from '../registry.mjs';

const CONFIG = fileURLToPath(new URL('../../../vite.config.ts', import.meta.url));
const FIXTURE = fileURLToPath(new URL('../../browser/fixtures/bioEditorPage.tsx', import.meta.url));

async function timeTextFunctions(page) {
  return page.evaluate(async (bio) => {
    const lint = await import('/bio/lint.ts');
    const scan = await import('/bio/scan.ts');
    const bytes = new TextEncoder().encode(bio).length;
    const rows = [];
    const sections = scan.scanBioSections(bio).length;
    const links = scan.scanBioLinks(bio).length;
    for (const [name, fn] of [
      ['lintBio', () => lint.lintBio(bio)],
      [`scanBioSections (${sections} sections)`, () => scan.scanBioSections(bio)],
      [`scanBioLinks (${links} links)`, () => scan.scanBioLinks(bio)],
    ]) {
      const t = await benchTime(fn, { minMs: 1000 });
      rows.push({ case: `${name}, aim < 5 ms, best ${t.bestMs.toFixed(2)} ms`, bytes, ms: t.medianMs });
    }
    return rows;
  }, bigBio());
}

/** Mounts the editor with the big bio in a view mode, a bare text box under it, and the counters. */
async function mountEditor(page, importUrl, viewMode, bio) {
  await page.evaluate(
    async ({ importUrl, viewMode, bio }) => {
      localStorage.setItem('quorvel-bio-view-mode', viewMode);
      const { mountBioEditor } = await import(importUrl);
      window.__bio?.unmount();
      document.body.innerHTML = '';
      const container = document.createElement('div');
      container.style.width = '1200px';
      document.body.append(container);
      window.__bio = mountBioEditor(container, bio, true);
    },
    { importUrl, viewMode, bio },
  );
  await page.evaluate(addBareBox, bio);
  await page.evaluate(installTyping);
  if (viewMode === 'both') {
    await page.waitForFunction(
      () => document.querySelector('[data-testid="bio-preview"]')?.contentDocument?.body?.isContentEditable === true,
    );
  }
}

async function typeIn(page, testId) {
  await page.evaluate(startTyping, testId);
  for (let i = 0; i < KEYSTROKES; i++) {
    await page.keyboard.press(i % 5 === 4 ? 'Backspace' : 'x');
    // The next key only once this one is painted.
    await page.waitForFunction((n) => window.__typing.keyPaint.length > n, i);
    await page.waitForTimeout(100);
  }
  return page.evaluate(typingFigures, KEYSTROKES);
}

async function timeTyping(page, importUrl, label, log, fetches) {
  const bio = bigBio();
  const bytes = new TextEncoder().encode(bio).length;
  const rows = [];
  for (const viewMode of ['html', 'both']) {
    await mountEditor(page, importUrl, viewMode, bio);
    const bare = await typeIn(page, 'bare-input');
    fetches.count = 0;
    const editor = { ...(await typeIn(page, 'bio-input')), fetches: fetches.count };
    log(describeFigures(label, viewMode, bare, editor));
    rows.push(
      { case: `${label}, ${viewMode} view: bare text box, key to paint, p95 ${bare.p95.toFixed(1)} ms`, bytes, ms: bare.median },
      {
        case:
          `${label}, ${viewMode} view: bio editor, key to paint, ${(editor.median / bare.median).toFixed(2)}x bare, ` +
          `p95 ${editor.p95.toFixed(1)} ms, mirror reads/key <= ${editor.maxReads}, image fetches ${editor.fetches}`,
        bytes,
        ms: editor.median,
      },
    );
  }
  return rows;
}

/** Builds the fixture page for production and serves it; gives the import URL and a closer. */
async function productionFixture() {
  const outDir = await mkdtemp(join(tmpdir(), 'quorvel-bio-bench-'));
  // The dev server of this process has set NODE_ENV to development, which a build would keep
  // (React's development build and JSX runtime): build for production as the app is built.
  const nodeEnv = process.env.NODE_ENV;
  process.env.NODE_ENV = 'production';
  try {
    await build({
    mode: 'production',
    configFile: CONFIG,
    logLevel: 'error',
    build: {
      outDir,
      emptyOutDir: true,
      cssCodeSplit: false,
      rollupOptions: {
        input: FIXTURE,
        preserveEntrySignatures: 'strict',
        output: { entryFileNames: 'bio-editor-page.js' },
      },
    },
    });
  } finally {
    if (nodeEnv === undefined) delete process.env.NODE_ENV;
    else process.env.NODE_ENV = nodeEnv;
  }
  const css = (await readdir(join(outDir, 'assets'))).find((f) => f.endsWith('.css'));
  const server = await preview({
    configFile: CONFIG,
    logLevel: 'error',
    build: { outDir },
    preview: { port: 0, host: '127.0.0.1', strictPort: false },
  });
  const address = server.httpServer.address();
  return {
    origin: `http://127.0.0.1:${address.port}`,
    css: css ? `/assets/${css}` : null,
    close: async () => {
      await new Promise((resolve) => server.httpServer.close(resolve));
      await rm(outDir, { recursive: true, force: true });
    },
  };
}

/** Opens the served production fixture: the build has no start page of its own, so an empty one under its origin, with its styles. */
async function openProduction(page, served) {
  await page.route(served.origin + '/__bench', (route) =>
    route.fulfill({ contentType: 'text/html', body: '<!doctype html><html><head><meta charset="utf-8"></head><body></body></html>' }),
  );
  await page.goto(served.origin + '/__bench');
  if (served.css) {
    await page.evaluate((href) => {
      const link = document.createElement('link');
      link.rel = 'stylesheet';
      link.href = href;
      document.head.append(link);
    }, served.css);
  }
}

defineBenchmark({
  name: 'bio.text',
  description: 'lintBio, scanBioSections and scanBioLinks on a 200 kB bio',
  run: ({ page }) => timeTextFunctions(page),
});

/** Letters typed into the preview in each round. */
const PREVIEW_LETTERS = 200;
const PREVIEW_ROUNDS = 4;

/**
 * Page side: the editor in the "Both" view holding `bio`, and beside it a bare editable element
 * holding the same markup, as the preview's frame holds it (a sandboxed frame of its own).
 */
async function mountPreviewRace({ importUrl, bio }) {
  localStorage.setItem('quorvel-bio-view-mode', 'both');
  const { mountBioEditor } = await import(importUrl);
  window.__bio?.unmount();
  document.body.innerHTML = '';
  const container = document.createElement('div');
  container.style.width = '1200px';
  document.body.append(container);
  window.__bio = mountBioEditor(container, bio, true);
  const bare = document.createElement('iframe');
  bare.dataset.testid = 'bare-preview';
  bare.sandbox.add('allow-same-origin');
  bare.style.cssText = 'width:1200px;height:320px;display:block';
  bare.srcdoc = '<!doctype html><html><head></head><body></body></html>';
  await new Promise((resolve) => {
    bare.onload = resolve;
    document.body.append(bare);
  });
  bare.contentDocument.body.innerHTML = bio;
  bare.contentDocument.body.contentEditable = 'true';
}

/** Page side: the caret in the middle of the text of the middle section of the frame `testId`. */
function caretInMiddle(testId) {
  const frame = document.querySelector(`[data-testid="${testId}"]`);
  const doc = frame.contentDocument;
  const paragraphs = doc.querySelectorAll('p');
  const text = paragraphs[paragraphs.length >> 1].firstChild;
  frame.focus();
  doc.body.focus();
  doc.getSelection().collapse(text, text.length >> 1);
  return doc.body.textContent.length;
}

/**
 * Typing `PREVIEW_LETTERS` letters into the middle of the preview until the code box holds them,
 * beside typing them into the bare editable frame, in alternating rounds: the time per letter.
 */
async function timePreviewTyping(page, importUrl, sections, log) {
  const bio = bigBio(sections);
  const bytes = new TextEncoder().encode(bio).length;
  const times = { bare: [], editor: [] };
  for (let round = 0; round < PREVIEW_ROUNDS; round++) {
    for (const which of ['bare', 'editor']) {
      await page.evaluate(mountPreviewRace, { importUrl, bio });
      await page.waitForFunction(
        () => document.querySelector('[data-testid="bio-preview"]')?.contentDocument?.body?.isContentEditable === true,
      );
      const testId = which === 'bare' ? 'bare-preview' : 'bio-preview';
      const length = await page.evaluate(caretInMiddle, testId);
      const start = Date.now();
      await page.keyboard.type('x'.repeat(PREVIEW_LETTERS));
      if (which === 'bare') {
        await page.waitForFunction(
          ({ testId, want }) => document.querySelector(`[data-testid="${testId}"]`).contentDocument.body.textContent.length >= want,
          { testId, want: length + PREVIEW_LETTERS },
          { polling: 'raf' },
        );
      } else {
        await page.waitForFunction(
          (want) => document.querySelector('[data-testid="bio-input"]').value.length >= want,
          bio.length + PREVIEW_LETTERS,
          { polling: 'raf' },
        );
      }
      times[which].push((Date.now() - start) / PREVIEW_LETTERS);
    }
  }
  const median = (list) => list.slice().sort((a, b) => a - b)[list.length >> 1];
  const bare = median(times.bare);
  const editor = median(times.editor);
  log(
    `preview typing, ${Math.round(bytes / 1000)} kB bio: ${editor.toFixed(1)} ms a letter in the preview until the code box holds it ` +
      `(bare editable frame ${bare.toFixed(1)} ms, ${(editor / bare).toFixed(2)}x); rounds: editor ${times.editor.map((t) => t.toFixed(1)).join(', ')}, ` +
      `bare ${times.bare.map((t) => t.toFixed(1)).join(', ')}`,
  );
  return [
    { case: `preview, ${Math.round(bytes / 1000)} kB bio: bare editable frame, ms a letter`, bytes, ms: bare },
    { case: `preview, ${Math.round(bytes / 1000)} kB bio: bio editor until the code box holds it, ${(editor / bare).toFixed(2)}x bare`, bytes, ms: editor },
  ];
}

defineBenchmark({
  name: 'bio.keystroke',
  description: 'keystroke-to-paint beside a bare text box, and image fetches while typing, in the code box of a 200 kB bio',
  async run({ page, log }) {
    const devUrl = new URL(page.url()).origin;
    const rows = [];
    // Offline, as on this machine: every image element made anew asks again, and is counted.
    const fetches = { count: 0 };
    await page.route(APPROVED_HOST + '**', (route) => {
      fetches.count++;
      void route.abort('internetdisconnected');
    });
    const served = await productionFixture();
    try {
      await openProduction(page, served);
      rows.push(...(await timeTyping(page, '/bio-editor-page.js', 'production build', log, fetches)));
    } finally {
      await served.close();
    }
    await page.goto(devUrl + '/__blank');
    rows.push(...(await timeTyping(page, '/@fs' + FIXTURE, 'development build', log, fetches)));
    return rows;
  },
});

defineBenchmark({
  name: 'bio.preview',
  description: '200 letters typed into the middle of the preview of a 20 kB and a 200 kB bio until the code box holds them, beside a bare editable frame',
  async run({ page, log }) {
    const devUrl = new URL(page.url()).origin;
    await page.route(APPROVED_HOST + '**', (route) => void route.abort('internetdisconnected'));
    const served = await productionFixture();
    const rows = [];
    try {
      await openProduction(page, served);
      for (const sections of [30, 300]) rows.push(...(await timePreviewTyping(page, '/bio-editor-page.js', sections, log)));
    } finally {
      await served.close();
      await page.goto(devUrl + '/__blank');
    }
    return rows;
  },
});
