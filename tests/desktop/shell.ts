// Helpers for running the desktop test executable directly (without WebKitWebDriver): start it,
// find its window, close it the way a window manager's close box does, and collect how it ended.
import { execFile, spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, readlinkSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { WAIT_LIMIT_MS } from '../limits';

const run = promisify(execFile);
const here = dirname(fileURLToPath(import.meta.url));
export const repoRoot = resolve(here, '../..');
// QUORVEL_TEST_SHELL points the tests at another build of the test executable.
export const testShell = process.env.QUORVEL_TEST_SHELL ?? join(repoRoot, 'build/shell/quorvel-test-shell');
export const windowTitle = 'Quorvel - Character Card Editor';
export const appId = 'com.quorvel.editor';

export const sleep = (ms: number): Promise<void> => new Promise((r) => setTimeout(r, ms));

/**
 * How long a wait for a window, a file or a page state may take before it reports what it waited
 * for (tests/limits.ts).
 */
export { WAIT_LIMIT_MS };

// Waits until `condition` holds, checking it every 50 ms; reports what it waited for.
export async function waitUntil(what: string, condition: () => boolean, timeoutMs = WAIT_LIMIT_MS): Promise<void> {
  const end = Date.now() + timeoutMs;
  while (!condition()) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

/**
 * Starts `command`, a program that takes an X selection (xclip, say), adds it to `owners` (to be
 * ended after the test), and answers once its output holds `ready`: it owns the selection then,
 * with a reader of all it has written so far. `input` is written to its standard input.
 */
export async function startOwner(
  owners: Set<ChildProcess>,
  command: string,
  args: readonly string[],
  ready: string,
  input?: string,
): Promise<() => string> {
  const child = spawn(command, args);
  owners.add(child);
  let said = '';
  child.stdout.on('data', (chunk) => (said += chunk));
  child.stderr.on('data', (chunk) => (said += chunk));
  let ended = false;
  child.on('exit', () => (ended = true));
  if (input !== undefined) child.stdin.end(input);
  await waitUntil(`${command} to own the selection`, () => said.includes(ready) || ended);
  if (!said.includes(ready)) throw new Error(`${command} ended: ${said}`);
  return () => said;
}

export function tempDir(prefix: string): string {
  return mkdtempSync(join(tmpdir(), `quorvel-${prefix}-`));
}

// Where the test executable keeps the app's data for --data-dir=DIR.
export function appDataDir(dataDir: string): string {
  return join(dataDir, 'data', appId);
}

export interface Ended {
  readonly code: number | null;
  /** The signal that ended the process, when one did (the code is then null). */
  readonly signal: NodeJS.Signals | null;
  readonly stdout: string;
  readonly stderr: string;
}

export interface Running {
  readonly pid: number;
  readonly ended: Promise<Ended>;
  /** What the program has written to standard output so far. */
  readonly stdout: () => string;
}

export function launch(args: readonly string[], env: NodeJS.ProcessEnv = process.env): Running {
  const child = spawn(testShell, [...args], { stdio: ['ignore', 'pipe', 'pipe'], env });
  let stdout = '';
  let stderr = '';
  child.stdout.on('data', (chunk: Buffer) => (stdout += chunk.toString()));
  child.stderr.on('data', (chunk: Buffer) => (stderr += chunk.toString()));
  const ended = new Promise<Ended>((resolveEnded) =>
    child.on('close', (code, signal) => resolveEnded({ code, signal, stdout, stderr })),
  );
  return { pid: child.pid ?? -1, ended, stdout: () => stdout };
}

// The visible top-level windows whose title is the main window's.
export async function findWindows(): Promise<string[]> {
  try {
    const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--name', `^${windowTitle}$`]);
    return stdout.split('\n').filter((line) => line.trim() !== '');
  } catch {
    return []; // xdotool answers 1 when nothing matches
  }
}

export async function waitForWindow(timeoutMs = WAIT_LIMIT_MS): Promise<string> {
  const until = Date.now() + timeoutMs;
  while (Date.now() < until) {
    const [id] = await findWindows();
    if (id !== undefined) return id;
    await sleep(100);
  }
  throw new Error('the main window did not appear');
}

export async function windowGeometry(id: string): Promise<{ width: number; height: number }> {
  const { stdout } = await run('xdotool', ['getwindowgeometry', '--shell', id]);
  const fields = new Map(
    stdout
      .split('\n')
      .filter((line) => line.includes('='))
      .map((line) => line.split('=', 2) as [string, string]),
  );
  return { width: Number(fields.get('WIDTH')), height: Number(fields.get('HEIGHT')) };
}

/**
 * Builds one of the small X11 helpers in tools/ (NAME.c) into build/desktop-tools/ when it is
 * missing or older than its source, and answers its path.
 */
export async function desktopTool(name: 'close-window' | 'clipboard-owner' | 'selection-notice'): Promise<string> {
  const tool = join(repoRoot, 'build/desktop-tools', name);
  const source = join(here, 'tools', `${name}.c`);
  if (!existsSync(tool) || statSync(tool).mtimeMs < statSync(source).mtimeMs) {
    mkdirSync(dirname(tool), { recursive: true });
    await run('cc', ['-O2', '-o', tool, source, '-lX11']);
  }
  return tool;
}

// Sends WM_DELETE_WINDOW (Xvfb runs no window manager).
export async function closeWindow(id: string): Promise<void> {
  await run(await desktopTool('close-window'), [id]);
}

// Waits for a visible window with exactly this title (a native dialog, for instance).
export async function waitForTitled(title: string, timeoutMs = WAIT_LIMIT_MS): Promise<string> {
  const until = Date.now() + timeoutMs;
  while (Date.now() < until) {
    try {
      const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--name', `^${title}$`]);
      const id = stdout.split('\n').find((line) => line.trim() !== '');
      if (id !== undefined) return id;
    } catch {
      // not there yet
    }
    await sleep(100);
  }
  throw new Error(`no window titled ${title} appeared`);
}

// Focuses the window and types one key into it through the X test extension.
export async function pressKey(id: string, key: string): Promise<void> {
  await run('xdotool', ['windowactivate', '--sync', id]).catch(() => run('xdotool', ['windowfocus', '--sync', id]));
  await run('xdotool', ['key', '--clearmodifiers', key]);
}

// Clicks the X pointer's first button at (x, y) of the window.
export async function clickAt(id: string, x: number, y: number): Promise<void> {
  await run('xdotool', ['mousemove', '--window', id, String(Math.round(x)), String(Math.round(y)), 'click', '1']);
}

// Types text into the focused window through the X test extension.
export async function typeText(text: string): Promise<void> {
  await run('xdotool', ['type', '--delay', '20', text]);
}

interface ProcessRow {
  readonly pid: number;
  readonly ppid: number;
  readonly comm: string;
  readonly args: string;
}

async function processes(): Promise<{ rows: ProcessRow[]; shells: ProcessRow[] }> {
  const { stdout } = await run('ps', ['-e', '-o', 'pid=,ppid=,comm=,args=']);
  const rows = stdout
    .split('\n')
    .map((line) => line.trim().split(/\s+/))
    .filter((fields) => fields.length >= 4)
    .map(([pid, ppid, comm, ...args]) => ({ pid: Number(pid), ppid: Number(ppid), comm: comm ?? '', args: args.join(' ') }));
  return { rows, shells: rows.filter((row) => row.args.includes(testShell)) };
}

// The test shell processes that run on `dataDir` (not yet ended: a process that has ended but not
// been collected by its parent is not counted).
export async function shellProcessesOf(dataDir: string): Promise<number[]> {
  const { shells } = await processes();
  return shells.filter((row) => row.args.includes(`--data-dir=${dataDir}`) && running(row.pid)).map((row) => row.pid);
}

// Whether the process is there and has not ended.
export function running(pid: number): boolean {
  try {
    // The state follows the command name in parentheses: "Z" when it has ended but not been collected.
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return !/^Z/.test(stat.slice(stat.lastIndexOf(')') + 2));
  } catch {
    return false;
  }
}

// How many files without a name (O_TMPFILE: a write under way) any process holds open in `folder`.
export function unnamedFilesIn(folder: string): number {
  let count = 0;
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    let fds: string[] = [];
    try {
      fds = readdirSync(`/proc/${pid}/fd`);
    } catch {
      continue; // gone, or not ours to look at
    }
    for (const fd of fds) {
      try {
        const target = readlinkSync(`/proc/${pid}/fd/${fd}`);
        if (target.startsWith(`${folder}/#`) && target.endsWith(' (deleted)')) count += 1;
      } catch {
        // closed meanwhile
      }
    }
  }
  return count;
}

// The names the shell's temporary files take while a write is in flight, where the file system
// has no unnamed files (or for the instant between linking one in and renaming it).
export function temporaries(folder: string): string[] {
  return readdirSync(folder).filter((name) => name.endsWith('.tmp'));
}

// Whether a write into `folder` is under way: an unnamed file open in it, or a named temporary file.
export function writing(folder: string): boolean {
  return unnamedFilesIn(folder) > 0 || temporaries(folder).length > 0;
}

// The page processes (WebKitWebProcess, inside its sandbox or not) of the test shell that runs on
// `dataDir`.
export async function webProcessesOf(dataDir: string): Promise<number[]> {
  const { shells } = await processes();
  return webProcessesBelow(shells.filter((row) => row.args.includes(`--data-dir=${dataDir}`)).map((row) => row.pid));
}

// The page processes started, directly or not, by the processes `pids`.
export async function webProcessesBelow(pids: readonly number[]): Promise<number[]> {
  const { rows } = await processes();
  const below = new Set(pids);
  for (let grew = true; grew; ) {
    grew = false;
    for (const row of rows) {
      if (below.has(row.ppid) && !below.has(row.pid)) {
        below.add(row.pid);
        grew = true;
      }
    }
  }
  return rows.filter((row) => below.has(row.pid) && row.comm.startsWith('WebKitWebProces')).map((row) => row.pid);
}

function eventLines(file: string): [string, string][] {
  if (!existsSync(file)) return [];
  return readFileSync(file, 'utf8')
    .split('\n')
    .filter((line) => line !== '')
    .map((line) => {
      const tab = line.indexOf('\t');
      return [line.slice(0, tab), line.slice(tab + 1)];
    });
}

// What the user would have seen, from the test executable's --event-log file: [kind, text] pairs
// of the notices shown and the addresses handed to the desktop's browser.
export function eventLog(file: string): [string, string][] {
  return eventLines(file).filter(([kind]) => kind !== 'check');
}

// The outcomes of the shell's checks of its data folder so far: "ok" or the reason it failed.
export function folderChecks(file: string): string[] {
  return eventLines(file)
    .filter(([kind]) => kind === 'check')
    .map(([, text]) => text);
}
