// The big-portrait card figures from the desktop build's own web view (WebKitGTK): the measurement
// of tests/bench/bigPortrait.ts, bundled and run in the real shell through WebKitWebDriver. Needs
// a build (scripts/build.sh) and a display; without DISPLAY it re-runs itself under xvfb-run.
//
//   node tests/bench/desktop-cardfiles.mjs [--json]
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build, runnerImport } from 'vite';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const asJson = process.argv.includes('--json');

if (!process.env.DISPLAY) {
  const again = spawnSync('xvfb-run', ['-a', '-s', '-screen 0 1600x1000x24', process.execPath, ...process.argv.slice(1)], {
    stdio: 'inherit',
  });
  process.exit(again.status ?? 1);
}

// The measurement as one script: a bundle that leaves its exports in `QuorvelBigPortrait`.
const bundled = await build({
  configFile: false,
  logLevel: 'error',
  build: {
    write: false,
    minify: false,
    lib: { entry: join(root, 'tests/bench/bigPortrait.ts'), formats: ['iife'], name: 'QuorvelBigPortrait', fileName: 'bench' },
  },
});
const code = (Array.isArray(bundled) ? bundled[0] : bundled).output[0].code;

const { module: webdriver } = await runnerImport(join(root, 'tests/desktop/webdriver.ts'));
const { module: shell } = await runnerImport(join(root, 'tests/desktop/shell.ts'));

const dataDir = mkdtempSync(join(tmpdir(), 'quorvel-bench-cards-'));
const driver = await webdriver.Driver.start();
let rows;
try {
  const session = await driver.session(shell.testShell, ['--automation', `--data-dir=${dataDir}`]);
  try {
    // The measurement runs for minutes on a busy machine, one script for all of it.
    await session.setScriptTimeout(30 * 60_000);
    await session.run(`while (document.readyState !== 'complete') await new Promise((r) => setTimeout(r, 20));`);
    rows = await session.run(`${code}\nreturn await QuorvelBigPortrait.measureBigPortrait();`);
  } finally {
    await session.end();
  }
} finally {
  await driver.stop();
  rmSync(dataDir, { recursive: true, force: true });
}

if (asJson) {
  console.log(JSON.stringify(rows, null, 2));
} else {
  const mb = (n) => `${(n / (1024 * 1024)).toFixed(1)} MB`;
  const widths = [Math.max(...rows.map((r) => r.case.length)), 8, 10, 6];
  console.log(['case'.padEnd(widths[0]), 'size'.padStart(widths[1]), 'median ms'.padStart(widths[2]), 'MB/s'.padStart(widths[3])].join('  '));
  for (const r of rows) {
    const rate = r.bytes / (1024 * 1024) / (r.ms / 1000);
    console.log([r.case.padEnd(widths[0]), mb(r.bytes).padStart(widths[1]), r.ms.toFixed(2).padStart(widths[2]), rate.toFixed(0).padStart(widths[3])].join('  '));
  }
  console.log('\nMB = 2^20 bytes; median of repeated runs in the desktop build\'s web view (WebKitGTK).');
}
