// End-to-end tests of the shell's file writes: where a write may land (links, hidden entries, the
// grants file), what a replaced file looks like after concurrent and interrupted writes, the save
// dialog's question about the file really written, and folder names that are not UTF-8.
import {
  chmodSync,
  existsSync,
  linkSync,
  mkdirSync,
  openSync,
  readFileSync,
  readSync,
  closeSync,
  readdirSync,
  statSync,
  symlinkSync,
  writeFileSync,
} from 'node:fs';
import { execFile } from 'node:child_process';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { describe, expect, it } from 'vitest';

import {
  appDataDir,
  closeWindow,
  findWindows,
  pressKey,
  running,
  shellProcessesOf,
  tempDir,
  temporaries,
  typeText,
  WAIT_LIMIT_MS,
  waitForTitled,
  writing,
} from './shell';
import { rejection, useShellSessions } from './session';
import type { Session } from './webdriver';

const { open } = useShellSessions();
const run = promisify(execFile);
const PRODUCT_NAME = 'QuorvelEditor';

const sleep = (ms: number): Promise<void> => new Promise((r) => setTimeout(r, ms));

// Writes `size` bytes, every one `fill`, through the page's bridge object; the page builds them.
function writeFilled(session: Session, path: string, size: number, fill: number, options = '{}'): Promise<unknown> {
  return session.run(
    `const [path, size, fill, options] = args;
     return window.__QUORVEL_BRIDGE__.invoke('plugin:fs|write_file', new Uint8Array(size).fill(fill),
       { path: encodeURIComponent(path), options });`,
    path,
    size,
    fill,
    options,
  );
}

// Starts writing `size` bytes of `fill` without waiting for the answer (window.__e2eWrite tells it).
async function startWrite(session: Session, path: string, size: number, fill: number): Promise<void> {
  await session.execute(
    `const [path, size, fill] = arguments;
     window.__e2eWrite = 'running';
     window.__QUORVEL_BRIDGE__.invoke('plugin:fs|write_file', new Uint8Array(size).fill(fill),
       { path: encodeURIComponent(path), options: '{}' })
       .then(() => { window.__e2eWrite = 'done'; }, (e) => { window.__e2eWrite = String(e); });`,
    path,
    size,
    fill,
  );
}


async function until(condition: () => boolean, what: string, timeoutMs = WAIT_LIMIT_MS): Promise<void> {
  const end = Date.now() + timeoutMs;
  while (!condition()) {
    if (Date.now() > end) throw new Error(`timed out waiting until ${what}`);
    await sleep(5);
  }
}

// Whether every byte of the file is `fill` and it has `size` of them.
function wholeFile(path: string, size: number, fill: number): boolean {
  if (statSync(path).size !== size) return false;
  const fd = openSync(path, 'r');
  try {
    const chunk = Buffer.alloc(1 << 20);
    for (let at = 0; at < size; ) {
      const n = readSync(fd, chunk, 0, chunk.length, at);
      if (n <= 0 || chunk.subarray(0, n).some((b) => b !== fill)) return false;
      at += n;
    }
    return true;
  } finally {
    closeSync(fd);
  }
}

describe('where a write may land', () => {
  it('refuses links out of a granted folder, links and hard links to the grants file, and hidden files', async () => {
    const dataDir = tempDir('links');
    const out = join(tempDir('links-out'), 'out');
    const elsewhere = tempDir('links-elsewhere');
    mkdirSync(out);
    const outsideFile = join(elsewhere, 'profile');
    writeFileSync(outsideFile, 'untouched');
    const grants = join(appDataDir(dataDir), '.persisted-scope');
    let session = await open(dataDir, [out]);
    try {
      expect(await session.run(`return await window.__QUORVEL_BRIDGE__.invoke('plugin:dialog|open',
        { options: { directory: true, multiple: false } });`)).toBe(out);
      const grantsBefore = readFileSync(grants, 'utf8');
      symlinkSync(outsideFile, join(out, 'link'));
      symlinkSync(join(elsewhere, 'new'), join(out, 'dangling'));
      symlinkSync(grants, join(out, 'grants'));
      linkSync(grants, join(out, 'hard'));
      for (const name of ['link', 'dangling', 'grants', 'hard', '.bashrc']) {
        const target = join(out, name);
        expect(await rejection(writeFilled(session, target, 4, 42)), name).toBe(`forbidden path: ${target}`);
      }
      expect(readFileSync(outsideFile, 'utf8')).toBe('untouched');
      expect(existsSync(join(elsewhere, 'new'))).toBe(false);
      expect(existsSync(join(out, '.bashrc'))).toBe(false);
      expect(readFileSync(grants, 'utf8')).toBe(grantsBefore);
      expect(await writeFilled(session, join(out, 'Card.png'), 4, 42)).toBeNull();
    } finally {
      await session.end();
    }

    // After a restart the grants are what they were: nothing outside the folder was granted.
    session = await open(dataDir);
    try {
      const target = join(elsewhere, 'anywhere.png');
      expect(await rejection(writeFilled(session, target, 1, 1))).toBe(`forbidden path: ${target}`);
    } finally {
      await session.end();
    }
  });
});

describe('replacing a file', () => {
  it('leaves one whole file after twelve concurrent writes, and no temporary file', async () => {
    const out = tempDir('concurrent');
    const target = join(out, 'Card.png');
    const session = await open(tempDir('concurrent-data'), [out]);
    try {
      await session.run(`await window.__QUORVEL_BRIDGE__.invoke('plugin:dialog|open',
        { options: { directory: true, multiple: false } });`);
      const sizes = await session.run<number[]>(
        `const [path] = args;
         // Later writes are shorter: a write that truncates in place would leave a longer one's tail.
         const sizes = Array.from({ length: 12 }, (_, i) => 4_000_000 - i * 100_003);
         await Promise.all(sizes.map((size, i) => window.__QUORVEL_BRIDGE__.invoke('plugin:fs|write_file',
           new Uint8Array(size).fill(65 + i), { path: encodeURIComponent(path), options: '{}' })));
         return sizes;`,
        target,
      );
      const written = readFileSync(target);
      const index = written[0]! - 65;
      expect(index).toBeGreaterThanOrEqual(0);
      expect(wholeFile(target, sizes[index]!, 65 + index)).toBe(true);
      expect(temporaries(out)).toEqual([]);
    } finally {
      await session.end();
    }
  });

  it('keeps the window answering during a 100 MB write, and finishes it when the window closes meanwhile', async () => {
    const out = tempDir('large');
    const target = join(out, 'Card.png');
    const size = 100 * 1024 * 1024;
    writeFileSync(target, 'the old card');
    const session = await open(tempDir('large-data'), [out]);
    try {
      await session.run(`await window.__QUORVEL_BRIDGE__.invoke('plugin:dialog|open',
        { options: { directory: true, multiple: false } });`);
      await startWrite(session, target, size, 90);
      // The write is in flight once its bytes start reaching the disk.
      await until(() => writing(out) || statSync(target).size > 12, 'the write has begun');
      // Page script runs, and the answer comes back through the window's thread, while the shell writes.
      expect(await session.execute(`return [window.__e2eWrite, 6 * 7];`)).toEqual(['running', 42]);
      expect(readFileSync(target, 'utf8')).toBe('the old card');

      const [window] = await findWindows();
      expect(window).toBeDefined();
      await closeWindow(window!);
      await until(() => !writing(out) && statSync(target).size !== 12, 'the write has ended');
      expect(wholeFile(target, size, 90)).toBe(true);
    } finally {
      await session.end();
    }
  });

  it('leaves the old file and nothing else when the process is killed during a write', async () => {
    const out = tempDir('killed');
    const target = join(out, 'Card.png');
    writeFileSync(target, 'the old card');
    const dataDir = tempDir('killed-data');
    const session = await open(dataDir, [out]);
    try {
      await session.run(`await window.__QUORVEL_BRIDGE__.invoke('plugin:dialog|open',
        { options: { directory: true, multiple: false } });`);
      const [shell] = await shellProcessesOf(dataDir);
      expect(shell).toBeDefined();
      await startWrite(session, target, 100 * 1024 * 1024, 90);
      await until(() => writing(out), 'the write has begun');
      process.kill(shell!, 'SIGKILL');
      await until(() => !running(shell!), 'the shell has ended');
      expect(readdirSync(out)).toEqual(['Card.png']);
      expect(readFileSync(target, 'utf8')).toBe('the old card');
    } finally {
      await session.end();
    }
  });
});

describe('a file size limit', () => {
  // Past the limit the system refuses the write (EFBIG) instead of ending the shell: the call gets
  // the usual error, an append is cut back to the file's old length, and a replaced file stays whole.
  it('fails an append and a replace past it with an error, leaving both files as they were', async () => {
    const dataDir = tempDir('size-limit');
    const out = join(tempDir('size-limit-out'), 'out');
    mkdirSync(out);
    const session = await open(dataDir, [out]);
    try {
      expect(await session.run(`return await window.__QUORVEL_BRIDGE__.invoke('plugin:dialog|open',
        { options: { directory: true, multiple: false } });`)).toBe(out);
      const appended = join(out, 'appended.bin');
      const replaced = join(out, 'replaced.bin');
      expect(await writeFilled(session, appended, 100_000, 65)).toBeNull();
      expect(await writeFilled(session, replaced, 100_000, 66)).toBeNull();
      const [shell] = await shellProcessesOf(dataDir);
      expect(shell).toBeDefined();
      await run('prlimit', ['--pid', String(shell), '--fsize=150000:']);
      const tooLarge = (path: string): string =>
        `failed to write bytes to file at path: ${path} with error: File too large (os error 27)`;
      // 50 kB of it would fit: the system takes those, then refuses the rest.
      expect(await rejection(writeFilled(session, appended, 100_000, 67, '{"append":true}'))).toBe(tooLarge(appended));
      expect(wholeFile(appended, 100_000, 65)).toBe(true);
      expect(await rejection(writeFilled(session, replaced, 200_000, 68))).toBe(tooLarge(replaced));
      expect(wholeFile(replaced, 100_000, 66)).toBe(true);
      expect(temporaries(out)).toEqual([]);
      // The shell carries on: a write within the limit goes through, and past it once it is lifted.
      expect(await writeFilled(session, join(out, 'small.bin'), 1000, 69)).toBeNull();
      await run('prlimit', ['--pid', String(shell), '--fsize=unlimited:']);
      expect(await writeFilled(session, appended, 100_000, 67, '{"append":true}')).toBeNull();
      expect(statSync(appended).size).toBe(200_000);
      expect(await shellProcessesOf(dataDir)).toEqual([shell]);
    } finally {
      await session.end();
    }
  });
});

describe('what a write may change', () => {
  it('refuses a read-only file and a mode beyond the permission bits, and changes nothing', async () => {
    const out = tempDir('modes');
    const session = await open(tempDir('modes-data'), [out]);
    const readOnly = join(out, 'read-only.png');
    writeFileSync(readOnly, 'kept');
    chmodSync(readOnly, 0o444);
    const cases: [string, string, string, string][] = [
      ['a read-only file', readOnly, '{}', `failed to open file at path: ${readOnly} with error: Permission denied (os error 13)`],
      ['appending to a read-only file', readOnly, '{"append":true}', `failed to open file at path: ${readOnly} with error: Permission denied (os error 13)`],
      ['a set-user-ID mode', join(out, 'setuid.png'), '{"mode":2541}', 'mode 04755 is not allowed: only permission bits (0777 at most) may be given'],
      ['a sticky mode', join(out, 'sticky.png'), '{"mode":1023}', 'mode 01777 is not allowed: only permission bits (0777 at most) may be given'],
    ];
    try {
      await session.run(`await window.__QUORVEL_BRIDGE__.invoke('plugin:dialog|open',
        { options: { directory: true, multiple: false } });`);
      for (const [name, target, options, error] of cases)
        expect(await rejection(writeFilled(session, target, 4, 42, options)), name).toBe(error);
      expect(readdirSync(out)).toEqual(['read-only.png']);
      expect(readFileSync(readOnly, 'utf8')).toBe('kept');
      expect(statSync(readOnly).mode & 0o7777).toBe(0o444);
    } finally {
      await session.end();
    }
  });
});

describe('the save dialog', () => {
  it.each([
    ['Escape keeps the file', 'Escape', null],
    ['Return replaces it', 'Return', 'Card.png'],
  ])('asks before replacing the file written once the extension is added: %s', async (_name, key, answer) => {
    const folder = tempDir('replace');
    writeFileSync(join(folder, 'Card.png'), 'the old card');
    const session = await open(tempDir('replace-data'));
    try {
      await session.execute(
        `window.__e2eSaved = window.__QUORVEL_BRIDGE__.invoke('plugin:dialog|save', { options: {
           title: 'Quorvel e2e replace', defaultPath: arguments[0],
           filters: [{ name: 'PNG image', extensions: ['png'] }] } });`,
        join(folder, 'Other.png'),
      );
      const dialog = await waitForTitled('Quorvel e2e replace');
      await pressKey(dialog, 'ctrl+a');
      await typeText('Card');
      await pressKey(dialog, 'Return');
      await pressKey(await waitForTitled(PRODUCT_NAME), key);
      const saved = await session.run('return await window.__e2eSaved;');
      expect(saved).toBe(answer === null ? null : join(folder, answer));
      const write = writeFilled(session, join(folder, 'Card.png'), 3, 7);
      if (answer === null) {
        expect(await rejection(write)).toBe(`forbidden path: ${join(folder, 'Card.png')}`);
        expect(readFileSync(join(folder, 'Card.png'), 'utf8')).toBe('the old card');
      } else {
        expect(await write).toBeNull();
        expect([...readFileSync(join(folder, 'Card.png'))]).toEqual([7, 7, 7]);
      }
    } finally {
      await session.end();
    }
  });
});

describe('the folder picker', () => {
  it('refuses a folder whose name is not UTF-8, with a message box, and grants nothing', async () => {
    const parent = tempDir('latin1');
    mkdirSync(Buffer.concat([Buffer.from(`${parent}/caf`), Buffer.from([0xe9])]));
    const dataDir = tempDir('latin1-data');
    const session = await open(dataDir, [`${parent}/caf%E9`]);
    try {
      const refused = rejection(
        session.run(`return await window.__QUORVEL_BRIDGE__.invoke('plugin:dialog|open',
          { options: { directory: true, multiple: false } });`),
      );
      await pressKey(await waitForTitled(PRODUCT_NAME), 'Return');
      expect(await refused).toBe(
        `The folder \u201c${parent}/caf\uFFFD\u201d cannot be used because its name is not valid UTF-8 text. ` +
          'Rename it, or choose another folder.',
      );
      const grants = JSON.parse(readFileSync(join(appDataDir(dataDir), '.persisted-scope'), 'utf8')) as {
        allowed_paths: string[];
      };
      expect(grants.allowed_paths).toEqual([]);
    } finally {
      await session.end();
    }
  });
});
