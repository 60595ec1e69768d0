// Desktop shell figures: start-up from exec to the page's load event and resident memory after
// load, each beside a bare WebKitGTK window, the round trip of small bridge calls while a large
// file is written, and executable sizes. Needs a build (scripts/build.sh) and a display; without
// DISPLAY it re-runs itself under xvfb-run.
//
//   node tests/bench/shell.mjs [--runs=N] [--json]
//
// Uses build/shell/quorvel-test-shell --report-load (it prints the load time stamp; the product
// executable runs the same code without that switch) and build/shell/quorvel-bare-window, a bare
// WebKitGTK window set up the same way (shell/tests/bench/bare_window.cpp). The large write is
// driven through WebKitWebDriver.
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const buildDir = join(root, 'build/shell');
const testShell = process.env.QUORVEL_TEST_SHELL ?? join(buildDir, 'quorvel-test-shell');
const product = join(buildDir, 'quorvel');
const bareWindow = join(buildDir, 'quorvel-bare-window');
const args = process.argv.slice(2);
const runs = Number(args.find((a) => a.startsWith('--runs='))?.slice(7) ?? 7);
const asJson = args.includes('--json');

for (const binary of [testShell, bareWindow]) {
  if (!existsSync(binary)) {
    console.error(`${binary} is missing: build everything first (scripts/build.sh)`);
    process.exit(1);
  }
}

if (!process.env.DISPLAY) {
  const again = spawnSync('xvfb-run', ['-a', '-s', '-screen 0 1600x1000x24', process.execPath, ...process.argv.slice(1)], {
    stdio: 'inherit',
  });
  process.exit(again.status ?? 1);
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const nowMs = () => performance.timeOrigin + performance.now();
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

// Resident memory in kB of a process and of it with every descendant (the web view's own
// processes are children of the shell).
function parentOf(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
  } catch {
    return -1;
  }
}
function rssKb(pid) {
  try {
    const match = /^VmRSS:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
    return match ? Number(match[1]) : 0;
  } catch {
    return 0;
  }
}
function treeRssKb(pid) {
  const pids = readdirSync('/proc').filter((n) => /^\d+$/.test(n)).map(Number);
  const children = new Map();
  for (const p of pids) {
    const parent = parentOf(p);
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(p);
  }
  let total = 0;
  const stack = [pid];
  while (stack.length > 0) {
    const p = stack.pop();
    total += rssKb(p);
    stack.push(...(children.get(p) ?? []));
  }
  return total;
}

// One start: exec to the load-event line the program prints, then resident memory once the page
// has settled, then the program is ended.
async function oneRun(binary, extraArgs) {
  const dataDir = mkdtempSync(join(tmpdir(), 'quorvel-bench-'));
  const started = nowMs();
  const child = spawn(binary, [...extraArgs, `--data-dir=${dataDir}`], { stdio: ['ignore', 'pipe', 'ignore'] });
  let out = '';
  const loaded = await new Promise((resolveLoad, reject) => {
    const timer = setTimeout(() => reject(new Error(`${binary} did not load its page within 60 s`)), 60_000);
    child.stdout.on('data', (chunk) => {
      out += chunk.toString();
      const match = /load-finished ([\d.]+)/.exec(out);
      if (match) {
        clearTimeout(timer);
        resolveLoad(Number(match[1]));
      }
    });
    child.on('exit', (code) => reject(new Error(`${binary} ended early with ${code}`)));
  });
  await sleep(1000); // let the page settle after its load event
  const shellKb = rssKb(child.pid);
  const totalKb = treeRssKb(child.pid);
  const ended = new Promise((r) => child.once('exit', r));
  child.kill('SIGTERM');
  await ended;
  await sleep(300); // the web view's processes end after the shell
  removeDataDir(dataDir);
  return { startMs: loaded - started, shellKb, totalKb };
}

// The web view's processes may still be writing their caches there for a moment after the shell
// has ended.
function removeDataDir(dataDir) {
  try {
    rmSync(dataDir, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
  } catch {
    // left for the system's temporary-file clean-up
  }
}

// The shell, and beside it the bare WebKitGTK window with the shell's sandbox setting and without
// the sandbox: shell against sandboxed bare window is the cost of our own page and shell, sandboxed
// against unsandboxed bare window the cost of the sandbox. The three take turns, so a busy moment
// of the machine falls on all of them alike.
const subjects = [
  { name: 'quorvel', binary: testShell, args: ['--report-load'] },
  { name: 'bare window, sandboxed', binary: bareWindow, args: [] },
  { name: 'bare window, no sandbox', binary: bareWindow, args: ['--no-sandbox'] },
];
const results = new Map(subjects.map((s) => [s.name, []]));
for (const subject of subjects) await oneRun(subject.binary, subject.args); // warm the file cache; not counted
for (let i = 0; i < runs; i += 1) {
  for (const subject of subjects) results.get(subject.name).push(await oneRun(subject.binary, subject.args));
}

const summary = (rows) => ({
  startToLoadMsMedian: Math.round(median(rows.map((r) => r.startMs))),
  startToLoadMsMin: Math.round(Math.min(...rows.map((r) => r.startMs))),
  mainProcessRssKbMedian: median(rows.map((r) => r.shellKb)),
  processTreeRssKbMedian: median(rows.map((r) => r.totalKb)),
});
const size = (file) => {
  try {
    return statSync(file).size;
  } catch {
    return null;
  }
};
const figures = {
  runs,
  ...Object.fromEntries(subjects.map((subject) => [subject.name, summary(results.get(subject.name))])),
  productExecutableBytes: size(product),
  testExecutableBytes: size(testShell),
};
const ours = figures.quorvel;
const bare = figures['bare window, sandboxed'];
const open = figures['bare window, no sandbox'];
figures.ratioToSandboxedBareWindow = {
  startToLoad: ours.startToLoadMsMedian / bare.startToLoadMsMedian,
  processTreeRss: ours.processTreeRssKbMedian / bare.processTreeRssKbMedian,
};
figures.sandboxRatio = {
  startToLoad: bare.startToLoadMsMedian / open.startToLoadMsMedian,
  processTreeRss: bare.processTreeRssKbMedian / open.processTreeRssKbMedian,
};

// Round trips of small calls while a large file is written through the bridge: a path join sent
// every 20 ms from the page, timed from the page, and the largest gap between the page's own timer
// ticks in the same span (a long gap there means the page's own thread was busy, not the shell).
async function roundTripDuringLargeWrite(megabytes) {
  const { runnerImport } = await import('vite');
  const { module: webdriver } = await runnerImport(join(root, 'tests/desktop/webdriver.ts'));
  const dataDir = mkdtempSync(join(tmpdir(), 'quorvel-bench-write-'));
  const outDir = join(dataDir, 'out');
  mkdirSync(outDir);
  const driver = await webdriver.Driver.start();
  try {
    const session = await driver.session(testShell, ['--automation', `--data-dir=${dataDir}`, `--dialog-answer=${outDir}`]);
    try {
      await session.run(`while (document.readyState !== 'complete') await new Promise((r) => setTimeout(r, 20));`);
      return await session.run(
        `const [folder, size] = args;
         const bridge = window.__QUORVEL_BRIDGE__;
         await bridge.invoke('plugin:dialog|open', { options: { directory: true, multiple: false } });
         const quiet = [];
         for (let i = 0; i < 20; i++) {
           const t = performance.now();
           await bridge.invoke('plugin:path|join', { paths: ['a', 'b'] });
           quiet.push(performance.now() - t);
         }
         let writing = true;
         let lastTick = performance.now();
         let longestTickGap = 0;
         const ticker = setInterval(() => {
           const now = performance.now();
           longestTickGap = Math.max(longestTickGap, now - lastTick);
           lastTick = now;
         }, 10);
         const started = performance.now();
         const write = bridge.invoke('plugin:fs|write_file', new Uint8Array(size).fill(7),
           { path: encodeURIComponent(folder + '/large.bin'), options: '{}' }).finally(() => { writing = false; });
         const during = [];
         while (writing) {
           const t = performance.now();
           await bridge.invoke('plugin:path|join', { paths: ['a', 'b'] });
           during.push(performance.now() - t);
           await new Promise((r) => setTimeout(r, 20));
         }
         await write;
         const writeMs = performance.now() - started;
         clearInterval(ticker);
         return { quiet, during, writeMs, longestTickGap };`,
        outDir,
        megabytes * 1024 * 1024,
      );
    } finally {
      await session.end();
    }
  } finally {
    await driver.stop();
    removeDataDir(dataDir);
  }
}
const largeWriteMb = 300;
const during = await roundTripDuringLargeWrite(largeWriteMb);
figures.largeWriteMb = largeWriteMb;
figures.largeWriteMs = Math.round(during.writeMs);
figures.roundTripQuietMsMedian = Number(median(during.quiet).toFixed(1));
figures.roundTripDuringWriteMsMedian = Number(median(during.during).toFixed(1));
figures.roundTripDuringWriteMsMax = Math.round(Math.max(...during.during));
figures.roundTripsDuringWrite = during.during.length;
figures.pageTimerLongestGapMs = Math.round(during.longestTickGap);

if (asJson) {
  console.log(JSON.stringify(figures));
} else {
  const mib = (kb) => `${(kb / 1024).toFixed(1)} MiB`;
  console.log(`desktop shell, ${runs} runs each under Xvfb (after one warm-up run each)`);
  console.log('  exec to page load event, median (min); resident memory after load: main process, process tree');
  for (const subject of subjects) {
    const f = figures[subject.name];
    console.log(
      `  ${subject.name.padEnd(24)} ${String(f.startToLoadMsMedian).padStart(5)} ms (${f.startToLoadMsMin} ms)` +
        `  ${mib(f.mainProcessRssKbMedian).padStart(10)}  ${mib(f.processTreeRssKbMedian).padStart(10)}`,
    );
  }
  const x = (n) => `${n.toFixed(2)}x`;
  console.log(`  quorvel against the sandboxed bare window: start-up ${x(figures.ratioToSandboxedBareWindow.startToLoad)}, memory ${x(figures.ratioToSandboxedBareWindow.processTreeRss)}`);
  console.log(`  the sandbox itself (bare window with against without): start-up ${x(figures.sandboxRatio.startToLoad)}, memory ${x(figures.sandboxRatio.processTreeRss)}`);
  console.log(`  round trip of a small call: idle median ${figures.roundTripQuietMsMedian} ms; during a ${largeWriteMb} MB write (${figures.largeWriteMs} ms) median ${figures.roundTripDuringWriteMsMedian} ms, max ${figures.roundTripDuringWriteMsMax} ms over ${figures.roundTripsDuringWrite} calls; longest gap of the page's own 10 ms timer ${figures.pageTimerLongestGapMs} ms`);
  console.log(`  executable size: quorvel ${figures.productExecutableBytes ?? '(not built)'} B, quorvel-test-shell ${figures.testExecutableBytes ?? '(not built)'} B`);
}
