// The bio editor on a big bio (about 200 kB: 300 commented sections, 600 links, long lines):
// the time of the three text functions that run on every keystroke (lintBio, scanBioSections,
// scanBioLinks), and typing into the code box: keystroke-to-paint time and how often the bands
// are measured per keystroke (the aim: at most once). Typing is measured on the production build
// of a page holding the bio editor alone (the browser test fixture) and on the dev server's
// development build of React for reference, in the "HTML" view and in "Both" (where the preview
// frame takes every change too), next to a bare text box holding the same text for reference.
/* global benchTime */

import { mkdtemp, readdir, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build, preview } from 'vite';
import { defineBenchmark } from '../registry.mjs';

const CONFIG = fileURLToPath(new URL('../../../vite.config.ts', import.meta.url));
const FIXTURE = fileURLToPath(new URL('../../browser/fixtures/bioEditorPage.tsx', import.meta.url));
const KEYSTROKES = 30;

/** The big bio, built the same way in Node and in the page. */
function bigBio() {
  const words = 'The lighthouse keeper counts ships that never arrive, and writes each one down. ';
  const parts = [];
  for (let i = 0; i < 300; i++) {
    parts.push(
      `<!-- Section ${i} -->`,
      `<div style="background:rgba(255,255,255,.05);border:1px solid #a78bfa;border-radius:10px;padding:.75rem 1rem;margin:0 0 1rem 0">`,
      `<p style="color:#e6e6e6;line-height:1.6">${words.repeat(4)}<a href="https://janitorai.com/characters/${i}">profile ${i}</a> ${words}</p>`,
      `<img src="https://ella.janitorai.com/media-approved/gallery-${i}.png" alt="" style="width:100%;height:auto;display:block">`,
      `</div>`,
    );
  }
  return parts.join('\n');
}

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

/** Mounts the editor with the big bio in a view mode and installs the keystroke and measure counters. */
async function mountEditor(page, importUrl, viewMode) {
  await page.evaluate(
    async ({ importUrl, viewMode, bio }) => {
      localStorage.setItem('quorvel-bio-view-mode', viewMode);
      const { mountBioEditor } = await import(importUrl);
      document.body.innerHTML = '';
      const container = document.createElement('div');
      container.style.width = '1200px';
      document.body.append(container);
      window.__bio?.unmount();
      window.__bio = undefined;
      if (viewMode === 'plain') {
        // For reference: a bare text box of the same size and font holding the same text.
        const box = document.createElement('textarea');
        box.dataset.testid = 'bio-input';
        box.spellcheck = false;
        box.style.cssText = 'width:594px;height:384px;font:14px/20px monospace;padding:8px 12px;white-space:pre-wrap';
        box.value = bio;
        container.append(box);
      } else window.__bio = mountBioEditor(container, bio);
      // The bands are measured from the mirror's box: count those reads.
      window.bandMeasures = 0;
      const read = Element.prototype.getBoundingClientRect;
      if (!window.countingReads) {
        window.countingReads = true;
        Element.prototype.getBoundingClientRect = function (...args) {
          if (this.dataset?.testid === 'bio-mirror') window.bandMeasures++;
          return read.apply(this, args);
        };
      }
      window.keyPaint = [];
      window.keyMeasures = [];
      if (!window.timingKeys) {
        window.timingKeys = true;
        document.addEventListener(
          'keydown',
          () => {
            const start = performance.now();
            const measuresBefore = window.bandMeasures;
            requestAnimationFrame(() => {
              const channel = new MessageChannel();
              channel.port1.onmessage = () => {
                window.keyPaint.push(performance.now() - start);
                window.keyMeasures.push(window.bandMeasures - measuresBefore);
              };
              channel.port2.postMessage(0);
            });
          },
          { capture: true },
        );
      }
    },
    { importUrl, viewMode, bio: bigBio() },
  );
}

async function typeInCodeBox(page) {
  const box = page.getByTestId('bio-input');
  await box.click();
  // The middle of the bio: every band below the caret moves with each keystroke.
  await box.evaluate((el) => {
    const at = el.value.indexOf('<!-- Section 150 -->');
    el.setSelectionRange(at, at);
  });
  await page.evaluate(() => {
    window.keyPaint = [];
    window.keyMeasures = [];
  });
  for (let i = 0; i < KEYSTROKES; i++) {
    await page.keyboard.press(i % 5 === 4 ? 'Backspace' : 'x');
    await page.waitForTimeout(100);
  }
  return page.evaluate(() => {
    const times = window.keyPaint.slice().sort((a, b) => a - b);
    return {
      median: times[times.length >> 1],
      p95: times[Math.floor(times.length * 0.95)],
      maxMeasures: Math.max(...window.keyMeasures),
    };
  });
}

async function timeTyping(page, importUrl, label, log) {
  const bytes = new TextEncoder().encode(bigBio()).length;
  const rows = [];
  for (const viewMode of ['plain', 'html', 'both']) {
    await mountEditor(page, importUrl, viewMode);
    const t = await typeInCodeBox(page);
    const name = viewMode === 'plain' ? `${label}, bare text box for reference` : `${label}, ${viewMode} view`;
    log(`${name}: median ${t.median.toFixed(1)} ms, p95 ${t.p95.toFixed(1)} ms, band measures per key at most ${t.maxMeasures}`);
    rows.push({
      case: `${name}: key to paint, p95 ${t.p95.toFixed(1)} ms, band measures/key <= ${t.maxMeasures}`,
      bytes,
      ms: t.median,
    });
  }
  return rows;
}

/** Builds the fixture page for production and serves it; gives the import URL and a closer. */
async function productionFixture() {
  const outDir = await mkdtemp(join(tmpdir(), 'quorvel-bio-bench-'));
  await build({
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

defineBenchmark({
  name: 'bio.text',
  description: 'lintBio, scanBioSections and scanBioLinks on a 200 kB bio',
  run: ({ page }) => timeTextFunctions(page),
});

defineBenchmark({
  name: 'bio.keystroke',
  description: 'keystroke-to-paint and band measures per key in the code box of a 200 kB bio',
  async run({ page, log }) {
    const devUrl = new URL(page.url()).origin;
    const rows = [];
    const served = await productionFixture();
    try {
      // The build has no start page of its own: an empty one under the same origin.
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
      rows.push(...(await timeTyping(page, '/bio-editor-page.js', 'production build', log)));
    } finally {
      await served.close();
    }
    await page.goto(devUrl + '/__blank');
    rows.push(...(await timeTyping(page, '/@fs' + FIXTURE, 'development build', log)));
    return rows;
  },
});
