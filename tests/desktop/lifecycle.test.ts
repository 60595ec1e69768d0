// The desktop shell around the page's life: an unusable data folder, a web process that crashes,
// closing the window right after a change, links to outside sites, downloads the page starts, and
// the start page's addresses.
import { execFile } from 'node:child_process';
import {
  closeSync,
  existsSync,
  linkSync,
  mkdirSync,
  openSync,
  readFileSync,
  readdirSync,
  readlinkSync,
  rmSync,
  statSync,
  watch,
  writeFileSync,
  writeSync,
} from 'node:fs';
import { dirname, join } from 'node:path';
import { promisify } from 'node:util';
import { describe, expect, it } from 'vitest';

import {
  appDataDir,
  closeWindow,
  eventLog,
  findWindows,
  folderChecks,
  launch,
  pressKey,
  running,
  shellProcessesOf,
  tempDir,
  typeText,
  WAIT_LIMIT_MS,
  waitForTitled,
  waitForWindow,
  webProcessesBelow,
  webProcessesOf,
  windowGeometry,
  writing,
  type Running,
} from './shell';
import { useShellSessions } from './session';
import type { Session } from './webdriver';

const run = promisify(execFile);
const { open } = useShellSessions();
const sleep = (ms: number): Promise<void> => new Promise((r) => setTimeout(r, ms));

async function until<T>(what: string, probe: () => Promise<T | undefined> | T | undefined, ms = WAIT_LIMIT_MS): Promise<T> {
  const end = Date.now() + ms;
  for (;;) {
    try {
      const value = await probe();
      if (value !== undefined) return value;
    } catch {
      // not ready yet (the page may be loading)
    }
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

// Waits for the page of a shell started with --report-load; a shell that dies (the sandbox failing
// to start, say) is reported as such at once.
async function pageLoaded(shell: Running): Promise<void> {
  await Promise.race([
    until('the page load', () => (shell.stdout().includes('quorvel-load-finished') ? true : undefined)),
    shell.ended.then(({ code, stderr }) => {
      throw new Error(`the shell ended with ${code}: ${stderr}`);
    }),
  ]);
}

const editorShown = `return document.querySelector('[data-testid="editor-root"]') !== null;`;

// Every file below `dir`, recursively.
function filesBelow(dir: string): string[] {
  if (!existsSync(dir)) return [];
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? filesBelow(path) : [path];
  });
}

// A local-storage item as the web view holds it on disk (read after the program ended, so nothing
// the next start writes can hide what the last run left).
async function storedItem(dataDir: string, key: string): Promise<string | undefined> {
  for (const file of filesBelow(appDataDir(dataDir)).filter((f) => /\.(sqlite3|localstorage)$/.test(f))) {
    const { stdout } = await run('sqlite3', [
      '-readonly',
      file,
      `SELECT hex(value) FROM ItemTable WHERE key = '${key}';`,
    ]).catch(() => ({ stdout: '' }));
    if (stdout.trim() !== '') return Buffer.from(stdout.trim(), 'hex').toString('utf16le');
  }
  return undefined;
}

// The auto-save record as stored on disk.
async function storedAutosave(dataDir: string): Promise<unknown> {
  const text = await storedItem(dataDir, 'character-card-editor-state');
  return text === undefined ? undefined : JSON.parse(text);
}

describe('an unusable data folder', () => {
  it.each([
    ['the folder itself', 'data/com.quorvel.editor'],
    ['the user data folder it lives in', 'data'],
  ])('is named in a native message box, and the editor still opens: a file in place of %s', async (_name, blocked) => {
    const dataDir = tempDir('unusable');
    const log = join(dataDir, 'events.log');
    mkdirSync(dirname(join(dataDir, blocked)), { recursive: true });
    writeFileSync(join(dataDir, blocked), 'in the way');
    const session = await open(dataDir, [], [`--event-log=${log}`]);
    try {
      expect(await session.execute(editorShown)).toBe(true);
      const notices = eventLog(log).filter(([kind]) => kind === 'notice');
      expect(notices).toHaveLength(1);
      expect(notices[0]?.[1]).toContain(appDataDir(dataDir));
      expect(notices[0]?.[1]).toContain('left untouched on the disk');
      expect(readFileSync(join(dataDir, blocked), 'utf8')).toBe('in the way');
      // The page's process still runs in the engine's sandbox: a mount namespace of its own.
      const shells = await shellProcessesOf(dataDir);
      const webProcesses = await webProcessesOf(dataDir);
      expect(shells).toHaveLength(1);
      expect(webProcesses.length).toBeGreaterThan(0);
      const mounts = (pid: number): string => readlinkSync(`/proc/${pid}/ns/mnt`);
      for (const pid of webProcesses) expect(mounts(pid)).not.toBe(mounts(shells[0] ?? 0));
      await waitForTitled('QuorvelEditor');
      // The page still works for this run: its storage lives in memory.
      expect(await session.execute(`localStorage.setItem('e2e', 'x'); return localStorage.getItem('e2e');`)).toBe('x');
    } finally {
      await session.end();
    }
  });

  it('where no private folder can be made either: the editor opens in its sandbox, keeps nothing, and says so', async () => {
    // A file in place of the user data folder, and every place for a private folder unusable:
    // TMPDIR missing, the runtime folder a file, and a file standing in for /tmp.
    const dataDir = tempDir('nowhere');
    const log = join(dataDir, 'events.log');
    const blocked = ['data', 'runtime', 'system-temp'].map((name) => join(dataDir, name));
    for (const file of blocked) writeFileSync(file, 'in the way');
    const missingTmp = join(dataDir, 'missing', 'tmp');
    const shell = launch(
      [`--data-dir=${dataDir}`, `--event-log=${log}`, '--report-load', `--system-temp=${blocked[2]}`],
      { ...process.env, TMPDIR: missingTmp, XDG_RUNTIME_DIR: blocked[1] },
    );
    try {
      await pageLoaded(shell);
      const window = await waitForWindow();
      const notices = eventLog(log).filter(([kind]) => kind === 'notice');
      expect(notices).toHaveLength(1);
      expect(notices[0]?.[1]).toContain(appDataDir(dataDir));
      expect(notices[0]?.[1]).toContain('keeps its data in memory only: nothing will be kept');
      // The page's process runs in the engine's sandbox: a mount namespace of its own.
      const [pid] = await shellProcessesOf(dataDir);
      const webProcesses = await webProcessesOf(dataDir);
      expect(pid).toBeDefined();
      expect(webProcesses.length).toBeGreaterThan(0);
      const mounts = (id: number): string => readlinkSync(`/proc/${id}/ns/mnt`);
      for (const web of webProcesses) expect(mounts(web)).not.toBe(mounts(pid ?? 0));
      // Nothing was made anywhere, and the files in the way are as they were.
      for (const file of blocked) expect(readFileSync(file, 'utf8')).toBe('in the way');
      expect(existsSync(join(dataDir, 'missing'))).toBe(false);
      // The notice is a native box, modal on the window: answered, the window closes as usual.
      await pressKey(await waitForTitled('QuorvelEditor'), 'Return');
      await closeWindow(window);
      const ended = await shell.ended;
      expect(ended.code).toBe(0);
      expect(ended.stderr).not.toMatch(/bwrap|readPIDFromPeer/);
    } finally {
      if (running(shell.pid)) process.kill(shell.pid, 'SIGKILL');
    }
  });

  it('says nothing when the folder is usable', async () => {
    const dataDir = tempDir('usable');
    const log = join(dataDir, 'events.log');
    const session = await open(dataDir, [], [`--event-log=${log}`]);
    try {
      expect(await session.execute(editorShown)).toBe(true);
      expect(eventLog(log)).toEqual([]);
    } finally {
      await session.end();
    }
  });
});

describe('a home, cache or configuration folder that is a file', () => {
  // The engine's sandbox lends the page's processes entries below these folders (sound, fonts,
  // themes): it cannot start when one is a file. Each case names the folders made files (relative to
  // a folder of the test's own) and what the one start-up box says.
  const SETTINGS = 'cannot read the settings folder';
  const HOME = 'cannot use this home folder';
  const DATA = 'cannot keep its data in this folder';
  const cases: [string, { cache?: string; config?: string }, string[], string[]][] = [
    ['~/.cache', {}, ['home/.cache'], []],
    ['~/.config', {}, ['home/.config'], [SETTINGS]],
    ['the folder XDG_CACHE_HOME names', { cache: 'cache' }, ['cache'], []],
    ['the folder XDG_CONFIG_HOME names', { config: 'config' }, ['config'], [SETTINGS]],
    // The data folder (~/.local/share) lies below the home as well.
    ['the home folder', {}, ['home'], [HOME, DATA]],
    ['all of them at once', { cache: 'cache', config: 'config' }, ['home', 'cache', 'config'], [HOME, SETTINGS, DATA]],
  ];
  it.each(cases)('leaves the editor running in its sandbox, with %s a file', async (_name, named, files, told) => {
    const root = tempDir('user-folders');
    const log = join(root, 'events.log');
    if (!files.includes('home')) mkdirSync(join(root, 'home'));
    // Private folders for the run are made here (the first place tried), and removed at the end.
    mkdirSync(join(root, 'tmp'));
    for (const file of files) writeFileSync(join(root, file), 'in the way');
    const env: NodeJS.ProcessEnv = { ...process.env, HOME: join(root, 'home'), TMPDIR: join(root, 'tmp') };
    for (const name of ['XDG_DATA_HOME', 'XDG_CACHE_HOME', 'XDG_CONFIG_HOME'] as const) delete env[name];
    if (named.cache !== undefined) env.XDG_CACHE_HOME = join(root, named.cache);
    if (named.config !== undefined) env.XDG_CONFIG_HOME = join(root, named.config);
    // The file chooser keeps its settings in memory, away from the user's settings store.
    env.GSETTINGS_BACKEND = 'memory';
    const shell = launch([`--event-log=${log}`, '--report-load'], env);
    try {
      await pageLoaded(shell);
      const window = await waitForWindow();
      // The page's process runs in the engine's sandbox: a mount namespace of its own.
      const webProcesses = await until('the page process', async () => {
        const found = await webProcessesBelow([shell.pid]);
        return found.length > 0 ? found : undefined;
      });
      const mounts = (id: number): string => readlinkSync(`/proc/${id}/ns/mnt`);
      for (const web of webProcesses) expect(mounts(web)).not.toBe(mounts(shell.pid));
      const notices = eventLog(log).filter(([kind]) => kind === 'notice');
      if (told.length === 0) {
        expect(notices).toEqual([]);
      } else {
        // One box, naming what is not used and why.
        expect(notices).toHaveLength(1);
        const text = notices[0]?.[1] ?? '';
        for (const part of [HOME, SETTINGS, DATA]) expect(text.includes(part), part).toBe(told.includes(part));
        // The cache holds nothing of the user's: it is not named.
        for (const file of files) expect(text.includes(join(root, file))).toBe(!file.includes('cache'));
        expect(text).toContain('(Not a directory');
        await pressKey(await waitForTitled('QuorvelEditor'), 'Return');
      }
      await closeWindow(window);
      const ended = await shell.ended;
      expect(ended.code).toBe(0);
      expect(ended.stderr).not.toMatch(/bwrap|readPIDFromPeer/);
      for (const file of files) expect(readFileSync(join(root, file), 'utf8')).toBe('in the way');
      expect(readdirSync(join(root, 'tmp'))).toEqual([]);
    } finally {
      if (running(shell.pid)) process.kill(shell.pid, 'SIGKILL');
    }
  });
});

describe('a signal early in a start-up that sets the home folder aside', () => {
  // With the home folder a file, start-up makes private folders for the run (in TMPDIR here, the
  // first place tried) before the window exists. A signal at any moment of the first second ends
  // the program without leaving one behind.
  it.each<[string, number | null]>([
    ['as the first private folder appears', null],
    ['100 ms in', 100],
    ['250 ms in', 250],
    ['500 ms in', 500],
    ['750 ms in', 750],
    ['1000 ms in', 1000],
  ])('SIGTERM %s leaves no private folder', async (_name, moment) => {
    const root = tempDir('early-signal');
    const tmp = join(root, 'tmp');
    mkdirSync(tmp);
    writeFileSync(join(root, 'home'), 'in the way');
    const env: NodeJS.ProcessEnv = { ...process.env, HOME: join(root, 'home'), TMPDIR: tmp, GSETTINGS_BACKEND: 'memory' };
    for (const name of ['XDG_DATA_HOME', 'XDG_CACHE_HOME', 'XDG_CONFIG_HOME'] as const) delete env[name];
    const watcher = watch(tmp);
    const made = new Promise<void>((resolve) => watcher.once('change', () => resolve()));
    const shell = launch(['--report-load'], env);
    try {
      if (moment === null) await made;
      else await sleep(moment);
      process.kill(shell.pid, 'SIGTERM');
      const ended = await shell.ended;
      expect(readdirSync(tmp)).toEqual([]);
      if (moment === null) {
        // The private folders were there: the signal came after start-up began, and before the
        // window existed (no page was loaded).
        expect(ended.code).toBe(0);
        expect(ended.stdout).not.toContain('quorvel-load-finished');
      } else {
        // Or, in the first instant, before start-up began and made anything, the signal's own end.
        expect(ended.code === 0 || ended.signal === 'SIGTERM', JSON.stringify(ended)).toBe(true);
      }
      expect(readFileSync(join(root, 'home'), 'utf8')).toBe('in the way');
    } finally {
      watcher.close();
      if (running(shell.pid)) process.kill(shell.pid, 'SIGKILL');
    }
  });
});

describe('a disk that fills while the editor runs', () => {
  // Root may mount: the data folder gets a small file system of its own, which the test fills.
  async function fill(folder: string): Promise<string> {
    const file = join(folder, 'filler');
    const chunk = Buffer.alloc(64 * 1024, 1);
    const fd = openSync(file, 'w');
    try {
      for (;;) writeSync(fd, chunk);
    } catch (error) {
      if ((error as NodeJS.ErrnoException).code !== 'ENOSPC') throw error;
    } finally {
      closeSync(fd);
    }
    return file;
  }

  it('is told once in a native box naming the folder, and its recovery too; a change made meanwhile is kept', async () => {
    const dataDir = tempDir('full-disk');
    const log = join(dataDir, 'events.log');
    const mounted = join(dataDir, 'data');
    mkdirSync(mounted);
    await run('mount', ['-t', 'tmpfs', '-o', 'size=8m', 'tmpfs', mounted]);
    try {
      const notices = (): string[] => eventLog(log).filter(([kind]) => kind === 'notice').map(([, text]) => text);
      const session = await open(dataDir, [], [`--event-log=${log}`]);
      try {
        expect(await session.execute(editorShown)).toBe(true);
        const filler = await fill(mounted);
        const failing = await until('the notice of the full disk', () => notices()[0]);
        expect(failing).toContain(appDataDir(dataDir));
        expect(failing).toMatch(/No space left on device.*Your changes are not being kept/);
        // A change while the disk is full: the engine tries to write it and fails, well within
        // two further checks of the folder, and does not try again by itself.
        await session.execute(`localStorage.setItem('e2e-while-full', 'kept');`);
        const checked = folderChecks(log).length;
        await until('two more checks of the full folder', () => (folderChecks(log).length >= checked + 2 ? true : undefined));
        expect(await storedItem(dataDir, 'e2e-while-full')).toBeUndefined();
        rmSync(filler);
        const recovered = await until('the notice of the recovery', () => notices()[1]);
        expect(recovered).toContain(appDataDir(dataDir));
        expect(recovered).toContain('Your changes are being kept again.');
        expect(notices()).toHaveLength(2);
      } finally {
        await session.end();
      }
      expect(await until('the change made while the disk was full', () => storedItem(dataDir, 'e2e-while-full'))).toBe(
        'kept',
      );
    } finally {
      await run('umount', ['-l', mounted]);
    }
  });
});

describe('a web process that ends unexpectedly', () => {
  it('is replaced by a reloaded page each time, and the user is told once', async () => {
    const dataDir = tempDir('crash');
    const log = join(dataDir, 'events.log');
    // Started directly: an automation session does not outlive the crash of its page.
    const running = launch([`--data-dir=${dataDir}`, `--event-log=${log}`, '--report-load']);
    const loads = (): number => running.stdout().split('\n').filter((l) => l.startsWith('quorvel-load-finished')).length;
    await until('the first page load', () => (loads() === 1 ? true : undefined));
    const killed = new Set<number>();
    for (const round of [1, 2]) {
      // The page's process once the page has settled (a process being replaced may still be listed).
      await sleep(1000);
      const processes = await until('the web process', async () => {
        const found = (await webProcessesOf(dataDir)).filter((pid) => !killed.has(pid));
        return found.length > 0 ? found : undefined;
      });
      for (const pid of processes) {
        process.kill(pid, 'SIGKILL');
        killed.add(pid);
      }
      await until(`the reload after crash ${round}`, () => (loads() === round + 1 ? true : undefined));
      const notices = eventLog(log).filter(([kind]) => kind === 'notice');
      expect(notices).toHaveLength(1);
      expect(notices[0]?.[1]).toMatch(/stopped unexpectedly.*restored from its last auto-save/);
    }
    // The notice is a native box, modal on the window: answered, the window closes as usual.
    await pressKey(await waitForTitled('QuorvelEditor'), 'Return');
    await closeWindow(await waitForWindow());
    expect((await running.ended).code).toBe(0);
  });
});

// Starts editing V3 with other formats allowed and lets the start-up auto-save happen; opens the
// settings so that `lockOtherFormats` can make a change the auto-save writes only 500 ms later
// (locking other formats switches the card to V1).
async function editV3(session: Session): Promise<{ lockOtherFormats: () => Promise<void> }> {
  await session.execute(
    `localStorage.setItem('quorvel-editor-settings', JSON.stringify({ allowOtherFormats: true, formatVersion: 'v3' }));
     location.reload();`,
  );
  await until('the V3 start-up auto-save', async () =>
    (await session.execute<string | null>(
      `const text = localStorage.getItem('character-card-editor-state');
       return text === null ? null : JSON.parse(text).version;`,
    )) === 'v3'
      ? true
      : undefined,
  );
  await session.click(await session.find('xpath', `//button[normalize-space()='Settings']`));
  await session.click(await session.find('css selector', '[data-testid="advanced-toggle"]'));
  const toggle = await session.find('css selector', '[data-testid="toggle-allow-other-formats"]');
  return { lockOtherFormats: () => session.click(toggle) };
}

describe('closing the window right after a change', () => {
  it('keeps the change: the page writes its waiting auto-save before the window goes', async () => {
    const dataDir = tempDir('close-flush');
    const session = await open(dataDir);
    try {
      const { lockOtherFormats } = await editV3(session);
      const window = await waitForWindow();
      await lockOtherFormats();
      await closeWindow(window);
    } finally {
      await session.end();
    }
    expect(await until('the stored record', () => storedAutosave(dataDir))).toMatchObject({ version: 'v1' });
  });
});

describe('a signal to end the program (a logout or shutdown sends SIGTERM)', () => {
  it.each(['SIGTERM', 'SIGINT', 'SIGHUP'] as const)(
    '%s ends it as the close box does: the auto-save is kept, the write in flight ends, no temporary file is left',
    async (signal) => {
      const dataDir = tempDir('signal');
      const out = tempDir('signal-out');
      const target = join(out, 'Card.png');
      const size = 100 * 1024 * 1024;
      writeFileSync(target, 'the old card');
      const session = await open(dataDir, [out]);
      try {
        await session.run(`await window.__QUORVEL_BRIDGE__.invoke('plugin:dialog|open',
          { options: { directory: true, multiple: false } });`);
        const { lockOtherFormats } = await editV3(session);
        const [shell] = await shellProcessesOf(dataDir);
        expect(shell).toBeDefined();
        await session.execute(
          `const [path, size] = arguments;
           window.__QUORVEL_BRIDGE__.invoke('plugin:fs|write_file', new Uint8Array(size).fill(90),
             { path: encodeURIComponent(path), options: '{}' });`,
          target,
          size,
        );
        await until('the write has begun', () => (writing(out) ? true : undefined));
        await lockOtherFormats();
        process.kill(shell!, signal);
        await until('the shell has ended', () => (running(shell!) ? undefined : true));
      } finally {
        await session.end();
      }
      // The write finished whole, or was given up and left the old file; nothing else is there.
      expect(readdirSync(out)).toEqual(['Card.png']);
      const written = readFileSync(target);
      expect(
        written.toString() === 'the old card' || (written.length === size && written.every((b) => b === 90)),
      ).toBe(true);
      expect(await until('the stored record', () => storedAutosave(dataDir))).toMatchObject({ version: 'v1' });
    },
  );
});

describe('closing the window while the page does not answer', () => {
  it('closes anyway once the short wait for the page is over', async () => {
    const session = await open(tempDir('close-stuck'));
    try {
      // A page that never returns from its "pagehide" handler.
      await session.execute(`window.addEventListener('pagehide', () => { for (;;) {} });`);
      await closeWindow(await waitForWindow());
      await until('the window to go', async () => ((await findWindows()).length === 0 ? true : undefined));
    } finally {
      await session.end();
    }
  });
});

describe('links to outside sites', () => {
  // Clicks a link the page adds, as the footer's links are written.
  async function clickLink(session: Session, attributes: string): Promise<void> {
    await session.execute(
      `const link = document.createElement('a');
       link.id = 'e2e-link';
       link.textContent = 'outside';
       ${attributes}
       document.body.prepend(link);
       window.__e2eMarker = true;`,
    );
    await session.click(await session.find('css selector', '#e2e-link'));
  }

  it.each([
    ['a link that opens a new window', `link.target = '_blank'; link.rel = 'noopener noreferrer'; link.href = 'https://example.org/e2e-footer';`, 'https://example.org/e2e-footer'],
    ['a plain link', `link.href = 'http://example.org/e2e-plain';`, 'http://example.org/e2e-plain'],
  ])('%s goes to the desktop browser, and the editor stays', async (_name, attributes, address) => {
    const dataDir = tempDir('links');
    const log = join(dataDir, 'events.log');
    const session = await open(dataDir, [], [`--event-log=${log}`]);
    try {
      await clickLink(session, attributes);
      await until('the browser hand-over', () => (eventLog(log).length > 0 ? true : undefined));
      expect(eventLog(log)).toEqual([['open', address]]);
      expect(await session.url()).toBe('quorvel://localhost/index.html');
      expect(await session.execute('return window.__e2eMarker;')).toBe(true);
    } finally {
      await session.end();
    }
  });

  it('opens nothing for a window the page opens without a click', async () => {
    const dataDir = tempDir('popup');
    const log = join(dataDir, 'events.log');
    const session = await open(dataDir, [], [`--event-log=${log}`]);
    try {
      expect(await session.execute(`return window.open('https://example.org/e2e-popup') === null;`)).toBe(true);
      await sleep(300);
      expect(eventLog(log)).toEqual([]);
      expect(await session.url()).toBe('quorvel://localhost/index.html');
    } finally {
      await session.end();
    }
  });
});

describe('downloads the page starts', () => {
  const startDownload = `
    const [name, text] = arguments;
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([text], { type: 'application/json' }));
    link.download = name;
    document.body.append(link);
    link.click();`;

  it.each([
    ['a new file', false],
    ['a file that is there already, replaced whole', true],
  ])('land on disk where the save dialog says: %s', async (_name, existing) => {
    const dataDir = tempDir('download');
    const folder = tempDir('download-target');
    const target = join(folder, 'bio-export.json');
    if (existing) writeFileSync(target, 'an older and much longer content that must not survive in part');
    const text = JSON.stringify({ format: 'quorvel-bio', version: 1, bio: '<p>Hi</p>' }, null, 2);
    const session = await open(dataDir, [target]);
    try {
      await session.execute(startDownload, 'bio-export.json', text);
      await until('the saved download', () =>
        existsSync(target) && readFileSync(target, 'utf8') === text ? true : undefined,
      );
      // Only the file itself is left in the folder: no temporary file beside it.
      expect(readdirSync(folder)).toEqual(['bio-export.json']);
      // Nothing is left behind in the shell's own download folder either.
      expect(filesBelow(join(dataDir, 'cache')).filter((f) => f.includes('/downloads/'))).toEqual([]);
    } finally {
      await session.end();
    }
  });

  it('ask before replacing a file, in the toolkit save dialog', async () => {
    const dataDir = tempDir('download-ask');
    const target = join(tempDir('download-ask-target'), 'bio-export.json');
    writeFileSync(target, 'kept until the user says replace');
    const session = await open(dataDir);
    // Visible windows of a real size (the toolkit keeps 1 by 1 helper windows too).
    const windows = async (): Promise<string[]> => {
      const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--name', '']).catch(() => ({ stdout: '' }));
      const sized = await Promise.all(
        stdout
          .split('\n')
          .filter((id) => id.trim() !== '')
          .map(async (id) => {
            const { width } = await windowGeometry(id).catch(() => ({ width: 0 }));
            return width > 1 ? id : undefined;
          }),
      );
      return sized.filter((id): id is string => id !== undefined);
    };
    const newWindow = async (known: readonly string[]): Promise<string> =>
      until('a new dialog', async () => (await windows()).find((id) => !known.includes(id)));
    try {
      await session.execute(startDownload, 'bio-export.json', '{"bio":"new"}');
      const chooser = await waitForTitled('Save download');
      const before = (await windows()).filter((id) => id !== chooser);
      await pressKey(chooser, 'ctrl+a');
      await typeText(target);
      await pressKey(chooser, 'Return');
      // The question: Escape keeps the file and returns to the chooser.
      const question = await newWindow([...before, chooser]);
      await pressKey(question, 'Escape');
      await sleep(500);
      expect(readFileSync(target, 'utf8')).toBe('kept until the user says replace');
      // Asked again and answered with its default, Replace: the file is written.
      await pressKey(chooser, 'Return');
      await pressKey(await newWindow([...before, chooser]), 'Return');
      await until('the replaced file', () => (readFileSync(target, 'utf8') === '{"bio":"new"}' ? true : undefined));
    } finally {
      await session.end();
    }
  });

  it.each([
    ['the grants file itself', (grants: string): string => grants],
    ['a hard link to the grants file', (grants: string): string => join(dirname(grants), 'grants-link.json')],
  ])('never replace %s: the user is told in a native box', async (_name, chosen) => {
    const dataDir = tempDir('download-grants');
    const log = join(dataDir, 'events.log');
    const grants = join(appDataDir(dataDir), '.persisted-scope');
    const target = chosen(grants);
    const session = await open(dataDir, [target], [`--event-log=${log}`]);
    try {
      if (target !== grants) linkSync(grants, target);
      const kept = readFileSync(grants, 'utf8');
      await session.execute(startDownload, 'grants.json', '{"allowed_paths":["/**"],"forbidden_patterns":[]}');
      const notices = await until('the notice', () => {
        const found = eventLog(log).filter(([kind]) => kind === 'notice');
        return found.length > 0 ? found : undefined;
      });
      expect(notices).toEqual([
        [
          'notice',
          `The download could not be saved as ${target}: the file holds the editor's own record of the folders ` +
            'it may write to, and a download cannot replace it',
        ],
      ]);
      expect(readFileSync(grants, 'utf8')).toBe(kept);
      expect(statSync(target).ino).toBe(statSync(grants).ino);
      expect(filesBelow(join(dataDir, 'cache')).filter((f) => f.includes('/downloads/'))).toEqual([]);
    } finally {
      await session.end();
    }
  });

  it('write nothing when the save dialog is cancelled', async () => {
    const dataDir = tempDir('download-cancel');
    const session = await open(dataDir, [':cancel']);
    try {
      await session.execute(startDownload, 'bio-export.json', '{}');
      await sleep(1000);
      expect(filesBelow(join(dataDir, 'cache')).filter((f) => f.includes('/downloads/'))).toEqual([]);
      expect(await session.execute(editorShown)).toBe(true);
    } finally {
      await session.end();
    }
  });
});

describe('the start page', () => {
  it.each(['quorvel://localhost/', 'quorvel://localhost/index.html'])('is served at %s with its files', async (address) => {
    const session = await open(tempDir('start'));
    try {
      await session.navigate(address);
      await until('the editor', async () => ((await session.execute(editorShown)) ? true : undefined));
      const loaded = await session.execute<{ scripts: number; styles: number }>(
        `return {
           scripts: [...document.scripts].filter((s) => s.src !== '').length,
           styles: [...document.styleSheets].filter((s) => s.cssRules.length > 0).length,
         };`,
      );
      expect(loaded.scripts).toBeGreaterThan(0);
      expect(loaded.styles).toBeGreaterThan(0);
    } finally {
      await session.end();
    }
  });
});
