// `npm run bench`: runs the registered benchmarks in Chromium against the page's own modules,
// served by a Vite dev server, and prints a table of figures. Benchmarks print; they never fail
// on time.
//
//   node tests/bench/run.mjs              run every benchmark
//   node tests/bench/run.mjs crc32 read   run those whose name contains one of the words
//   node tests/bench/run.mjs --list       list the benchmarks
//
// Suites live in tests/bench/suites/*.mjs and register benchmarks with defineBenchmark
// (registry.mjs). Add a file there to add benchmarks.

import { readdir } from 'node:fs/promises';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { createServer } from 'vite';
import { launchChromium } from '../chromium.mjs';
import { blankPage } from './blankPage.mjs';
import { listBenchmarks } from './registry.mjs';

const here = (p) => fileURLToPath(new URL(p, import.meta.url));


/** Page-side helpers, installed before each benchmark. */
const PAGE_HELPERS = `
  // Times fn (sync or async): warm-up runs, then samples until minRuns and minMs are reached.
  // A fast fn is repeated inside each sample so that one sample lasts at least ~20 ms.
  window.benchTime = async (fn, options = {}) => {
    const { warmup = 2, minRuns = 7, minMs = 1500, maxRuns = 60 } = options;
    for (let i = 0; i < warmup; i++) await fn();
    let t0 = performance.now();
    await fn();
    const once = Math.max(performance.now() - t0, 0.01);
    const inner = Math.max(1, Math.ceil(20 / once));
    const samples = [];
    const start = performance.now();
    while (samples.length < minRuns || (performance.now() - start < minMs && samples.length < maxRuns)) {
      t0 = performance.now();
      for (let i = 0; i < inner; i++) await fn();
      samples.push((performance.now() - t0) / inner);
    }
    samples.sort((a, b) => a - b);
    return { runs: samples.length * inner, medianMs: samples[samples.length >> 1], bestMs: samples[0] };
  };
  // Deterministic pseudo-random bytes (xorshift32), fast enough for tens of megabytes.
  window.benchRandomBytes = (n, seed = 0x9e3779b9) => {
    const words = new Uint32Array(Math.ceil(n / 4));
    let x = seed >>> 0 || 1;
    for (let i = 0; i < words.length; i++) {
      x ^= x << 13; x >>>= 0;
      x ^= x >>> 17;
      x ^= x << 5; x >>>= 0;
      words[i] = x;
    }
    return new Uint8Array(words.buffer, 0, n);
  };
  window.MiB = 1024 * 1024;
`;

async function loadSuites() {
  const dir = here('./suites/');
  const files = (await readdir(dir)).filter((f) => f.endsWith('.mjs')).sort();
  for (const file of files) await import(pathToFileURL(dir + file).href);
}

function formatBytes(n) {
  if (n >= 1024 * 1024) return `${(n / (1024 * 1024)).toFixed(1)} MB`;
  if (n >= 1024) return `${(n / 1024).toFixed(1)} KB`;
  return `${n} B`;
}

function printTable(rows) {
  const header = ['benchmark', 'case', 'size', 'median ms', 'MB/s', 'aim MB/s', ''];
  const body = rows.map((r) => {
    const mbps = r.bytes / (1024 * 1024) / (r.ms / 1000);
    const aim = r.aimMBps ? `>= ${r.aimMBps}` : '';
    const verdict = r.aimMBps ? (mbps >= r.aimMBps ? 'met' : 'BELOW AIM') : '';
    return [r.benchmark, r.case, formatBytes(r.bytes), r.ms.toFixed(2), mbps.toFixed(0), aim, verdict];
  });
  const widths = header.map((h, i) => Math.max(h.length, ...body.map((row) => String(row[i]).length)));
  const right = new Set([2, 3, 4, 5]);
  const line = (cells) =>
    cells.map((c, i) => (right.has(i) ? String(c).padStart(widths[i]) : String(c).padEnd(widths[i]))).join('  ').trimEnd();
  console.log('');
  console.log(line(header));
  console.log(widths.map((w) => '-'.repeat(w)).join('  '));
  for (const row of body) console.log(line(row));
  console.log('');
  console.log('MB = 2^20 bytes; size is the bytes one run processes; median of timed runs in Chromium.');
}

async function main() {
  const args = process.argv.slice(2);
  await loadSuites();
  const all = listBenchmarks();
  if (args.includes('--list')) {
    for (const b of all) console.log(`${b.name.padEnd(28)} ${b.description}`);
    return;
  }
  const words = args.filter((a) => !a.startsWith('--'));
  const chosen = words.length ? all.filter((b) => words.some((w) => b.name.includes(w))) : all;
  if (chosen.length === 0) {
    console.error(`No benchmark matches ${words.join(', ')}. Try --list.`);
    process.exitCode = 1;
    return;
  }

  const server = await createServer({
    configFile: here('../../vite.config.ts'),
    plugins: [blankPage],
    server: { port: 0, host: '127.0.0.1', strictPort: false, hmr: false, watch: null },
    logLevel: 'error',
    clearScreen: false,
  });
  await server.listen();
  const address = server.httpServer.address();
  const baseUrl = `http://127.0.0.1:${address.port}`;
  const browser = await launchChromium();
  console.log(`Chromium ${browser.version()}, ${chosen.length} benchmark(s)`);

  const rows = [];
  try {
    for (const benchmark of chosen) {
      const context = await browser.newContext();
      const page = await context.newPage();
      // A benchmark waits for what it measures however long a busy machine takes; it never fails
      // on time (playwright's own default gives up after 30 s).
      page.setDefaultTimeout(10 * 60_000);
      page.on('pageerror', (e) => console.error('[page error]', e.message));
      await page.goto(`${baseUrl}/__blank`);
      await page.evaluate(PAGE_HELPERS);
      const log = (msg) => console.log(`  ${benchmark.name}: ${msg}`);
      log('running');
      try {
        const result = await benchmark.run({ page, log });
        for (const row of result) rows.push({ benchmark: benchmark.name, ...row });
      } catch (error) {
        console.error(`  ${benchmark.name} failed:`, error);
        process.exitCode = 1;
      } finally {
        await context.close();
      }
    }
  } finally {
    await browser.close();
    await server.close();
  }
  printTable(rows);
}

await main();
