// Typing into the bio code box of a big bio in the desktop build's own web view (WebKitGTK):
// keystroke-to-paint of the bio editor beside a bare text box holding the same text in the same
// page, in the "HTML" and "Both" views, and the preview images made anew (each one a fetch) while
// typing. Keys come through the X keyboard (xdotool), as a user's would. Needs a build
// (scripts/build.sh) and a display; without DISPLAY it re-runs itself under xvfb-run.
//
//   node tests/bench/desktop-bio.mjs
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { runnerImport } from 'vite';
import {
  addBareBox,
  APPROVED_HOST,
  bigBio,
  describeFigures,
  installTyping,
  KEYSTROKES,
  startTyping,
  typingFigures,
} from './bioTyping.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');

if (!process.env.DISPLAY) {
  const again = spawnSync('xvfb-run', ['-a', '-s', '-screen 0 1600x1000x24', process.execPath, ...process.argv.slice(1)], {
    stdio: 'inherit',
  });
  process.exit(again.status ?? 1);
}

const { module: webdriver } = await runnerImport(join(root, 'tests/desktop/webdriver.ts'));
const { module: shell } = await runnerImport(join(root, 'tests/desktop/shell.ts'));

/** Runs a page-side helper of bioTyping.mjs with JSON arguments and answers what it resolves to. */
const call = (session, fn, ...args) =>
  session.run(`return await (${fn.toString()})(...${JSON.stringify(args)});`);

/** Polls the page until the expression is true. */
const until = (session, expression) =>
  session.run(`while (!(${expression})) await new Promise((r) => setTimeout(r, 20));`);

/** Image requests the preview frame's resource timing saw for the approved host. */
const imageRequests = (session) =>
  session.execute(
    `const w = document.querySelector('[data-testid="bio-preview"]')?.contentWindow;
     return w ? w.performance.getEntriesByType('resource').filter((e) => e.name.startsWith(arguments[0])).length : 0;`,
    APPROVED_HOST,
  );

async function typeIn(session, windowId, testId) {
  await session.click(await session.find('css selector', `[data-testid="${testId}"]`));
  await call(session, startTyping, testId);
  for (let i = 0; i < KEYSTROKES; i++) {
    await shell.pressKey(windowId, i % 5 === 4 ? 'BackSpace' : 'x');
    // The next key only once this one is painted (a slow engine would otherwise queue them).
    await until(session, `window.__typing.keyPaint.length > ${i}`);
    await new Promise((r) => setTimeout(r, 100));
  }
  return call(session, typingFigures, KEYSTROKES);
}

const bio = bigBio();
const progress = (line) => process.stderr.write(`  desktop-bio: ${line}\n`);
const dataDir = mkdtempSync(join(tmpdir(), 'quorvel-bench-bio-'));
const driver = await webdriver.Driver.start();
const lines = [];
try {
  const session = await driver.session(shell.testShell, ['--automation', `--data-dir=${dataDir}`]);
  try {
    await session.setScriptTimeout(10 * 60 * 1000);
    await until(session, `document.readyState === 'complete' && document.querySelector('[data-testid="bio-input"]')`);
    const windowId = await shell.waitForTitled(shell.windowTitle);
    await call(session, installTyping);
    for (const view of ['html', 'both']) {
      await session.click(await session.find('css selector', `[data-testid="view-${view}"]`));
      await until(session, `document.querySelector('[data-testid="bio-input"]')`);
      // As a paste would: the box's own value setter, then an input event.
      await session.execute(
        `const box = document.querySelector('[data-testid="bio-input"]');
         Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(box, arguments[0]);
         box.dispatchEvent(new Event('input', { bubbles: true }));`,
        bio,
      );
      progress(`${view} view: bio pasted`);
      if (view === 'both') {
        await until(
          session,
          `document.querySelector('[data-testid="bio-preview"]')?.contentDocument?.body?.isContentEditable === true`,
        );
      }
      await call(session, addBareBox, bio);
      progress(`${view} view: typing`);
      const bare = await typeIn(session, windowId, 'bare-input');
      const requestsBefore = await imageRequests(session);
      const editor = await typeIn(session, windowId, 'bio-input');
      const requests = (await imageRequests(session)) - requestsBefore;
      lines.push(describeFigures('desktop web view', view, bare, { ...editor, fetches: view === 'both' ? requests : 0 }));
    }
  } finally {
    await session.end();
  }
} finally {
  await driver.stop();
  rmSync(dataDir, { recursive: true, force: true });
}

for (const line of lines) console.log(line);
console.log(
  `\n${(new TextEncoder().encode(bio).length / 1024).toFixed(1)} KB bio, ${KEYSTROKES} keys typed at the start of section 150 ` +
    "(every fifth a Backspace), each 100 ms after the last one's paint; key to paint = keydown to the task after the next frame. Image fetches as " +
    "the preview frame's resource timing lists them; an image element made anew is fetched again.",
);
