// End-to-end tests of the desktop build: the real shell (quorvel-test-shell, the product's code
// with automation and pre-answered dialogs) under Xvfb, driven through WebKitWebDriver.
import { execFile } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, rmSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { promisify } from 'node:util';
import { describe, expect, it } from 'vitest';

import {
  appDataDir,
  closeWindow,
  findWindows,
  launch,
  pressKey,
  running,
  shellProcessesOf,
  sleep,
  typeText,
  tempDir,
  waitForTitled,
  waitForWindow,
  waitUntil,
  windowGeometry,
} from './shell';
import { rejection, useShellSessions } from './session';
import type { Session } from './webdriver';

const { open } = useShellSessions();
const run = promisify(execFile);

// Calls a shell command through the page's bridge object; rejects with the error text.
function invoke<T>(session: Session, command: string, payload?: unknown, headers?: Record<string, string>): Promise<T> {
  return session.run<T>(
    `const [command, payload, headers] = args;
     return window.__QUORVEL_BRIDGE__.invoke(command, payload ?? undefined, headers ?? undefined);`,
    command,
    payload ?? null,
    headers ?? null,
  );
}

function writeBytes(session: Session, path: string, bytes: readonly number[]): Promise<unknown> {
  return session.run(
    `const [path, bytes] = args;
     return window.__QUORVEL_BRIDGE__.invoke('plugin:fs|write_file', new Uint8Array(bytes),
       { path: encodeURIComponent(path), options: JSON.stringify({}) });`,
    path,
    bytes,
  );
}


describe('the page is served from the embedded files with its policy', () => {
  it('loads the start page, blocks eval and marks the desktop build', async () => {
    const session = await open(tempDir('page'));
    try {
      expect(await session.url()).toBe('quorvel://localhost/index.html');
      const page = await session.execute<{
        root: boolean;
        desktop: unknown;
        flagLocked: boolean;
        bridgeFrozen: boolean;
        evalBlocked: string;
      }>(`
        let evalBlocked = 'ran';
        try { (0, eval)('1 + 1'); } catch (error) { evalBlocked = error.name; }
        const flag = Object.getOwnPropertyDescriptor(window, '__QUORVEL_DESKTOP__');
        return {
          root: document.querySelector('#root') !== null,
          desktop: window.__QUORVEL_DESKTOP__,
          flagLocked: !flag.writable && !flag.configurable,
          bridgeFrozen: Object.isFrozen(window.__QUORVEL_BRIDGE__),
          evalBlocked,
        };`);
      expect(page).toEqual({ root: true, desktop: true, flagLocked: true, bridgeFrozen: true, evalBlocked: 'EvalError' });

      // The view never leaves the page origin for another site.
      await session.execute(`window.__e2eMarker = true; location.assign('http://127.0.0.1:9/elsewhere');`);
      await session.run(`await new Promise((r) => setTimeout(r, 500));`);
      expect(await session.execute('return [location.href, window.__e2eMarker];')).toEqual([
        'quorvel://localhost/index.html',
        true,
      ]);
    } finally {
      await session.end();
    }
  });

  it('answers a path that names no file with the start page, whose relatively named files still load', async () => {
    const session = await open(tempDir('deep-path'));
    try {
      for (const url of ['quorvel://localhost/some/deep/path', 'quorvel://localhost/a/b/']) {
        await session.navigate(url);
        const page = await session.run<{ heading: string; script: string; type: string | null; styled: string }>(`
          for (let i = 0; i < 200 && !document.querySelector('h1'); i++) await new Promise((r) => setTimeout(r, 25));
          const script = document.querySelector('script[type="module"]').src;
          return {
            heading: document.querySelector('h1')?.textContent ?? '',
            script,
            type: (await fetch(script)).headers.get('Content-Type'),
            styled: getComputedStyle(document.body).backgroundColor,
          };`);
        expect(await session.url()).toBe(url);
        expect(page.heading).toContain('Character Card Editor');
        // "./assets/…" under the deeper path, served as the script it names.
        expect(page.script).toMatch(new RegExp(`^${url.slice(0, url.lastIndexOf('/') + 1)}assets/index-[\\w-]+\\.js$`));
        expect(page.type).toBe('text/javascript');
        expect(page.styled).toBe('rgb(23, 23, 23)');
      }
    } finally {
      await session.end();
    }
  });

  it('gives the bridge and its key to the page origin only, not to the engine\'s own documents', async () => {
    const session = await open(tempDir('origin-only'));
    try {
      const bridgeNames = `return [typeof window.__QUORVEL_BRIDGE__, typeof window.__QUORVEL_DESKTOP__];`;
      for (const elsewhere of ['about:blank', 'data:text/html,<p>elsewhere</p>']) {
        await session.navigate(elsewhere);
        expect(await session.url()).toBe(elsewhere);
        expect(await session.execute(bridgeNames)).toEqual(['undefined', 'undefined']);
      }
      await session.navigate('quorvel://localhost/index.html');
      expect(await session.execute(bridgeNames)).toEqual(['object', 'boolean']);
    } finally {
      await session.end();
    }
  });
});

describe('the command bridge', () => {
  const dataDir = tempDir('bridge');
  const exportDir = join(tempDir('export'), 'cards');
  mkdirSync(exportDir, { recursive: true });

  it('writes into a folder granted by the folder picker, and nowhere below it', async () => {
    const session = await open(dataDir);
    try {
      // The real folder chooser, opened in the export folder's parent: type the folder into its
      // location bar and accept.
      await session.execute(
        `window.__e2ePicked = window.__QUORVEL_BRIDGE__.invoke('plugin:dialog|open', { options: {
           directory: true, multiple: false, title: 'Choose an export folder', defaultPath: arguments[0] } });`,
        dirname(exportDir),
      );
      const chooser = await waitForTitled('Choose an export folder');
      await pressKey(chooser, 'ctrl+l');
      await typeText(exportDir);
      await pressKey(chooser, 'Return');
      const picked = await session.run<string>('return await window.__e2ePicked;');
      expect(picked).toBe(exportDir);

      expect(await writeBytes(session, join(exportDir, 'Card.png'), [137, 80, 78, 71])).toBeNull();
      expect([...readFileSync(join(exportDir, 'Card.png'))]).toEqual([137, 80, 78, 71]);

      mkdirSync(join(exportDir, 'sub'));
      const below = join(exportDir, 'sub', 'Card.png');
      expect(await rejection(writeBytes(session, below, [1]))).toBe(`forbidden path: ${below}`);
      expect(existsSync(below)).toBe(false);

      // The page's local storage is kept for the next run.
      await session.execute(`localStorage.setItem('quorvel-e2e', 'kept');`);
    } finally {
      await session.end();
    }
  });

  it('keeps the grant after a restart, until the grants file is removed', async () => {
    let session = await open(dataDir);
    try {
      expect(await session.execute(`return localStorage.getItem('quorvel-e2e');`)).toBe('kept');
      expect(await writeBytes(session, join(exportDir, 'Again.png'), [7, 7])).toBeNull();
      expect([...readFileSync(join(exportDir, 'Again.png'))]).toEqual([7, 7]);
    } finally {
      await session.end();
    }

    const grantsFile = join(appDataDir(dataDir), '.persisted-scope');
    expect(existsSync(grantsFile)).toBe(true);
    rmSync(grantsFile);
    session = await open(dataDir);
    try {
      const target = join(exportDir, 'Third.png');
      expect(await rejection(writeBytes(session, target, [1]))).toBe(`forbidden path: ${target}`);
    } finally {
      await session.end();
    }
  });

  it('refuses commands outside the grants, and calls without this run\'s key', async () => {
    const session = await open(tempDir('acl'));
    try {
      expect(await rejection(invoke(session, 'plugin:fs|read_file', { path: '/etc/hostname' }))).toBe(
        'Command plugin:fs|read_file not allowed by ACL',
      );
      const refused = await session.run<{ status: number; body: unknown }[]>(`
        const call = async (headers) => {
          const response = await fetch('ipc://localhost/' + encodeURIComponent('plugin:path|join'), {
            method: 'POST', headers: { 'Content-Type': 'application/json', ...headers },
            body: JSON.stringify({ paths: ['a', 'b'] }),
          });
          return { status: response.status, body: await response.json() };
        };
        return [await call({ 'Quorvel-Bridge-Key': '00000000000000000000' }), await call({})];`);
      expect(refused).toEqual([
        { status: 403, body: 'invalid bridge key' },
        { status: 403, body: 'invalid bridge key' },
      ]);
    } finally {
      await session.end();
    }
  });

  it('grants the one file chosen in the save dialog, with the default extension added', async () => {
    const session = await open(tempDir('save'));
    const saveDir = tempDir('saved');
    try {
      await session.execute(
        `window.__e2eSaved = window.__QUORVEL_BRIDGE__.invoke('plugin:dialog|save', { options: {
           title: 'Quorvel e2e save', defaultPath: arguments[0],
           filters: [{ name: 'PNG image', extensions: ['png'] }] } });`,
        join(saveDir, 'Card.png'),
      );
      const dialog = await waitForTitled('Quorvel e2e save');
      await pressKey(dialog, 'ctrl+a');
      await typeText('Renamed');
      await pressKey(dialog, 'Return');
      const chosen = join(saveDir, 'Renamed.png');
      expect(await session.run('return await window.__e2eSaved;')).toBe(chosen);

      expect(await writeBytes(session, chosen, [1, 2, 3])).toBeNull();
      expect([...readFileSync(chosen)]).toEqual([1, 2, 3]);
      const other = join(saveDir, 'Other.png');
      expect(await rejection(writeBytes(session, other, [1]))).toBe(`forbidden path: ${other}`);
    } finally {
      await session.end();
    }
  });

  it('keeps the key out of reach of accessors the page puts on Object.prototype', async () => {
    const session = await open(tempDir('key'));
    try {
      const outcome = await session.run<{ joined: string; leaked: string[] }>(`
        const keyHeader = 'Quorvel-Bridge-Key';
        const leaked = [];
        // What a hostile page can try: read the key wherever an object holding it passes by.
        const look = (self, where) => {
          if (self === null || typeof self !== 'object') return;
          for (const holder of [self, self.headers]) {
            if (holder && typeof holder === 'object' && Object.getOwnPropertyNames(holder).includes(keyHeader)) {
              leaked.push(where + ': ' + String(holder[keyHeader]));
            }
          }
        };
        const names = [keyHeader, 'headers', 'body', 'method', 'signal', 'referrer', 'referrerPolicy', 'mode',
          'credentials', 'cache', 'redirect', 'integrity', 'keepalive', 'window', 'priority', 'duplex',
          'value', 'get', 'set', 'writable', 'enumerable', 'configurable', Symbol.iterator];
        const trap = (name) => {
          const descriptor = Object.create(null);
          descriptor.configurable = true;
          descriptor.get = function () { look(this, 'get ' + String(name)); return undefined; };
          // A set reaches here for any object without the member of its own; the page's own code
          // sets such members too, so behave like a plain assignment after looking.
          descriptor.set = function (value) {
            if (name === keyHeader) leaked.push('set ' + name + ': ' + String(value));
            look(this, 'set ' + String(name));
            const own = Object.create(null);
            own.value = value;
            own.writable = true;
            own.enumerable = true;
            own.configurable = true;
            Object.defineProperty(this, name, own);
          };
          return descriptor;
        };
        for (const name of names) Object.defineProperty(Object.prototype, name, trap(name));
        let joined;
        try {
          joined = await window.__QUORVEL_BRIDGE__.invoke('plugin:path|join', { paths: ['a', 'b'] }, { extra: 'x' });
        } finally {
          for (const name of names) delete Object.prototype[name];
        }
        return { joined, leaked };`);
      expect(outcome.leaked).toEqual([]);
      expect(outcome.joined).toBe('a/b');
    } finally {
      await session.end();
    }
  });

  it('answers confirm() from a native message box', async () => {
    const session = await open(tempDir('confirm'), ['Ok', 'Cancel']);
    try {
      const answers = await session.run<boolean[]>(`return [await window.confirm('Replace?'), await window.confirm('Replace?')];`);
      expect(answers).toEqual([true, false]);
    } finally {
      await session.end();
    }
  });
});

describe('native message boxes', () => {
  it.each([
    ['Escape on an OK and Cancel box', 'OkCancel', 'Escape', 'Cancel'],
    ['Return on custom buttons', { OkCancelCustom: ['Replace', 'Keep'] }, 'Return', 'Replace'],
  ])('answer %s', async (_name, buttons, key, answer) => {
    const session = await open(tempDir('box'));
    try {
      const title = `Quorvel e2e ${key}`;
      await session.execute(
        `window.__e2eAnswer = window.__QUORVEL_BRIDGE__.invoke('plugin:dialog|message',
           { message: 'Replace the card?', title: arguments[0], kind: 'WARNING', buttons: arguments[1] });`,
        title,
        buttons,
      );
      await pressKey(await waitForTitled(title), key);
      expect(await session.run('return await window.__e2eAnswer;')).toBe(answer);
    } finally {
      await session.end();
    }
  });
});

describe('the process', () => {
  it('opens the main window at its configured size and exits with 0 when it is closed', async () => {
    const running = launch([`--data-dir=${tempDir('close')}`]);
    const id = await waitForWindow();
    expect(await windowGeometry(id)).toEqual({ width: 1280, height: 860 });
    await closeWindow(id);
    const ended = await running.ended;
    expect(ended.code).toBe(0);
  });

  const withoutDisplay = Object.fromEntries(
    Object.entries(process.env).filter(([name]) => name !== 'DISPLAY' && name !== 'WAYLAND_DISPLAY'),
  );
  it.each([
    ['a failed context build', ['--fail-context=broken on purpose'], process.env, /context failed during creation: broken on purpose$/],
    ['a start-up thread that cannot be created', ['--fail-thread'], process.env, /^unable to create thread with 8MiB stack: .+/],
    ['a window that cannot be opened', [], withoutDisplay, /^Failed to setup app: .+/],
  ])('ends with 101 and one line on standard error after %s', async (_name, args, env, message) => {
    const ended = await launch([`--data-dir=${tempDir('fail')}`, ...args], env).ended;
    expect(ended.code).toBe(101);
    const lines = ended.stderr.split('\n').filter((line) => line !== '');
    expect(lines).toHaveLength(1);
    expect(lines[0]).toMatch(message);
  });
});

describe('a call whose body the shell cannot hold', () => {
  const vmSizeBytes = (pid: number): number =>
    Number(/^VmSize:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1]) * 1024;
  const MB = 1024 * 1024;
  const writeZeros = (session: Session, path: string, size: number): Promise<unknown> =>
    session.run(
      `const [path, size] = args;
       return window.__QUORVEL_BRIDGE__.invoke('plugin:fs|write_file', new Uint8Array(size),
         { path: encodeURIComponent(path), options: '{}' });`,
      path,
      size,
    );

  // Room for the engine to hand the body over (it holds the body about twice, and with less room
  // it may give up itself and end the program), not for the shell to take a copy of it as well
  // (its buffer doubles, so growing from 64 to 128 MB needs 192 MB at once).
  it('is answered with an error under an address-space limit, and the shell carries on', async () => {
    const dataDir = tempDir('address-limit');
    const session = await open(dataDir);
    try {
      const shells = await shellProcessesOf(dataDir);
      expect(shells).toHaveLength(1);
      const shell = String(shells[0] ?? 0);
      const limit = vmSizeBytes(Number(shell)) + 340 * MB;
      await run('prlimit', ['--pid', shell, `--as=${limit}:`]);
      const answer = await rejection(writeZeros(session, join(dataDir, 'big.bin'), 100 * MB));
      expect(answer).toBe('the request body is too large to be held in memory');
      // Still up, and answering once memory is to be had again.
      await run('prlimit', ['--pid', shell, '--as=unlimited:']);
      expect(await invoke(session, 'plugin:path|join', { paths: ['a', 'b'] })).toBe('a/b');
    } finally {
      await session.end();
    }
  });

  // The same ends at a set point, so that they come out the same in every run: how much room an
  // address-space limit leaves the shell varies with what the engine holds at that moment, and a
  // thread may start on a stack its process kept from an earlier one.
  it.each([
    // 8 MB for a body of 20 MB: the shell has taken part of it when memory ends; a small call fits.
    ['memory runs out while the body is read', ['--body-memory=8388608'], 20 * MB, /^the request body is too large to be held in memory$/, true],
    // Every call has a body (`{}` at least), so the next one is refused the same way.
    ['no thread can be had to read the body', ['--fail-body-thread'], 16, /^the request body could not be received: .+/, false],
  ])('is answered with an error when %s, and the shell carries on', async (_name, extra, size, expected, nextFits) => {
    const dataDir = tempDir('body-memory');
    const session = await open(dataDir, [], extra);
    try {
      const granted = join(dataDir, 'big.bin');
      expect(await rejection(writeZeros(session, granted, size))).toMatch(expected);
      // The next call is answered as well.
      const next = invoke(session, 'plugin:path|join', { paths: ['a', 'b'] });
      if (nextFits) expect(await next).toBe('a/b');
      else expect(await rejection(next)).toMatch(expected);
      expect(await shellProcessesOf(dataDir)).toHaveLength(1);
    } finally {
      await session.end();
    }
  });
});

describe('the close box while a call is lost in the engine', () => {
  // Without WebDriver: the test executable is started directly, and the page starts the call on a
  // key press, as a user's page would. With room for the engine to take the body into the shell's
  // process but not to build the request from it, the call never reaches the shell and the page's
  // channel to it stays stuck behind the call; the window still closes and the program ends.
  const pageScript = `(async () => {
    const bridge = window.__QUORVEL_BRIDGE__;
    const folder = await bridge.invoke('plugin:dialog|open', { options: { directory: true, multiple: false } });
    const note = (name) => bridge.invoke('plugin:fs|write_text_file', new TextEncoder().encode(name),
      { path: encodeURIComponent(folder + '/' + name), options: '{}' });
    await note('ready');
    let sent = false;
    window.addEventListener('keydown', async (event) => {
      if (event.key !== 'w' || sent) return;
      sent = true;
      await note('sending');
      const answer = await bridge.invoke('plugin:fs|write_file', new Uint8Array(100 * 1024 * 1024),
        { path: encodeURIComponent(folder + '/big.bin'), options: '{}' }).then(() => 'written', () => 'refused');
      await note(answer);
    });
  })();`;

  it('ends the program with 0 when the window is closed', async () => {
    const dataDir = tempDir('lost-call');
    const out = join(dataDir, 'out');
    mkdirSync(out);
    const shell = launch([`--data-dir=${dataDir}`, `--dialog-answer=${out}`, `--page-script=${pageScript}`]);
    try {
      await waitUntil('the page to be ready', () => existsSync(join(out, 'ready')));
      const window = await waitForWindow();
      const vmSize = Number(/^VmSize:\s+(\d+) kB/m.exec(readFileSync(`/proc/${shell.pid}/status`, 'utf8'))?.[1]) * 1024;
      await run('prlimit', ['--pid', String(shell.pid), `--as=${vmSize + 150 * 1024 * 1024}:`]);
      // A key press may come before the web view has the keyboard focus: pressed again until the
      // page starts the call (once).
      for (let presses = 0; !existsSync(join(out, 'sending')); presses += 1) {
        if (presses === 30) throw new Error('the page never started the call');
        await pressKey(window, 'w');
        await sleep(2000);
      }
      await closeWindow(window);
      const ended = await shell.ended;
      expect(ended.code).toBe(0);
      expect(await findWindows()).toEqual([]);
    } finally {
      if (running(shell.pid)) process.kill(shell.pid, 'SIGKILL');
    }
  });
});

