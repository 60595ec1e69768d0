// End-to-end tests of the page's save bridge in the real shell: the settings panel's export folder,
// and the page's own command bindings (the lazily loaded fs and dialog scripts of web/dist/assets)
// talking to quorvel-test-shell under Xvfb through WebKitWebDriver.
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { pressKey, repoRoot, tempDir, typeText, waitForTitled } from './shell';
import { rejection, useShellSessions } from './session';
import type { Session } from './webdriver';

const SETTINGS_KEY = 'quorvel-editor-settings';
const FOLDER_PICKER_TITLE = 'Choose an export folder';

const { open } = useShellSessions();

// Waits until the page holds an element for the selector that satisfies `state` (a JS condition on
// `el`), and answers the element's text.
function waitFor(session: Session, selector: string, state = 'true'): Promise<string> {
  return session.run<string>(
    `const [selector] = args;
     for (;;) {
       const el = document.querySelector(selector);
       if (el !== null && (${state})) return el.textContent;
       await new Promise((r) => setTimeout(r, 20));
     }`,
    selector,
  );
}

async function clickTestId(session: Session, testId: string): Promise<void> {
  await waitFor(session, `[data-testid="${testId}"]`);
  await session.click(await session.find('css selector', `[data-testid="${testId}"]`));
}

function storedSettings(session: Session): Promise<Record<string, unknown> | null> {
  return session.execute(`const text = localStorage.getItem(arguments[0]); return text === null ? null : JSON.parse(text);`, SETTINGS_KEY);
}


// The built page's script that names `marker`, as the page would import it.
const assetsDir = join(repoRoot, 'web/dist/assets');
function assetNaming(marker: string): string | undefined {
  const hits = readdirSync(assetsDir).filter(
    (name) => name.endsWith('.js') && readFileSync(join(assetsDir, name), 'utf8').includes(marker),
  );
  if (hits.length > 1) throw new Error(`more than one script names ${marker}: ${hits.join(', ')}`);
  return hits[0] === undefined ? undefined : `/assets/${hits[0]}`;
}
function chunkNaming(marker: string): string {
  const chunk = assetNaming(marker);
  if (chunk === undefined) throw new Error(`no script in web/dist/assets names ${marker}`);
  return chunk;
}

describe('the export folder in the settings panel', () => {
  const dataDir = tempDir('settings');
  // Brackets, a star and a non-ASCII letter: the grant must match this folder and only it.
  const exportDir = join(tempDir('export'), 'Exports [1] * ä');
  const changedDir = join(tempDir('export'), 'changed');
  mkdirSync(exportDir, { recursive: true });
  mkdirSync(changedDir, { recursive: true });
  let session: Session;

  beforeAll(async () => {
    // The first pick is cancelled, the second picks the folder; the third is the real chooser.
    session = await open(dataDir, [':cancel', exportDir]);
  });
  afterAll(async () => {
    await session?.end();
  });

  it('is shown in the desktop build and keeps the folder picked there, not a cancelled pick', async () => {
    await session.click(await session.find('xpath', `//button[normalize-space()='Settings']`));
    await waitFor(session, '[data-testid="export-folder-section"]');
    expect(await session.execute(`return document.querySelector('[data-testid="export-folder-path"]');`)).toBeNull();

    // Cancelled: the panel still offers to choose, and no folder is stored.
    await clickTestId(session, 'export-folder-choose');
    await waitFor(session, '[data-testid="export-folder-choose"]', '!el.disabled');
    expect(await session.execute(`return document.querySelector('[data-testid="export-folder-path"]');`)).toBeNull();
    expect((await storedSettings(session))?.exportDirectory ?? null).toBeNull();

    await clickTestId(session, 'export-folder-choose');
    expect(await waitFor(session, '[data-testid="export-folder-path"]')).toBe(exportDir);
    expect((await storedSettings(session))?.exportDirectory).toBe(exportDir);

    // The pick granted exactly that folder: the page may test it, not a name the star would match.
    const invokeExists = (path: string): Promise<boolean> =>
      session.run(`return window.__QUORVEL_BRIDGE__.invoke('plugin:fs|exists', { path: args[0] });`, path);
    expect(await invokeExists(join(exportDir, 'Card.png'))).toBe(false);
    const nearMiss = join(dirname(exportDir), 'Exports [1] more ä', 'Card.png');
    expect(await rejection(invokeExists(nearMiss))).toBe(`forbidden path: ${nearMiss}`);
  });

  it('changes the folder through the toolkit\'s own chooser, titled as the page asks', async () => {
    await clickTestId(session, 'export-folder-change');
    // The page gives no starting folder, so the chooser opens on its recent files, where a typed
    // location is not taken: go to the home folder first, then type the folder and accept.
    const chooser = await waitForTitled(FOLDER_PICKER_TITLE);
    await pressKey(chooser, 'alt+Home');
    await pressKey(chooser, 'ctrl+l');
    await typeText(changedDir);
    await pressKey(chooser, 'Return');
    await waitFor(session, '[data-testid="export-folder-path"]', `el.textContent === ${JSON.stringify(changedDir)}`);
    expect((await storedSettings(session))?.exportDirectory).toBe(changedDir);
  });

  it('shows the stored folder again after a restart, still granted', async () => {
    await session.end();
    session = await open(dataDir);
    await session.click(await session.find('xpath', `//button[normalize-space()='Settings']`));
    expect(await waitFor(session, '[data-testid="export-folder-path"]')).toBe(changedDir);
    expect(
      await session.run(`return window.__QUORVEL_BRIDGE__.invoke('plugin:fs|exists', { path: args[0] });`, join(changedDir, 'Card.png')),
    ).toBe(false);
  });
});

describe('the page\'s command bindings', () => {
  const dataDir = tempDir('bindings');
  const grantDir = join(tempDir('grant'), 'Exports [1] * ä');
  const downloadsDir = join(tempDir('home'), 'Downloads ✓');
  mkdirSync(grantDir, { recursive: true });
  mkdirSync(join(grantDir, 'sub'));
  // The Downloads folder as the desktop's user-dirs file names it, under the session's own config.
  mkdirSync(join(dataDir, 'config'), { recursive: true });
  writeFileSync(join(dataDir, 'config', 'user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${downloadsDir}"\n`);

  const fsChunk = chunkNaming('plugin:fs|write_text_file');
  const dialogChunk = chunkNaming('plugin:dialog|message');
  let session: Session;

  // Calls an export of a binding script inside the page; `call` is a JS expression over `m` (the
  // module) and `args`.
  const inPage = <T>(chunk: string, call: string, ...args: unknown[]): Promise<T> =>
    session.run<T>(`const m = await import(${JSON.stringify(chunk)}); return await (${call});`, ...args);

  beforeAll(async () => {
    session = await open(dataDir, [grantDir]);
    // The grant comes from the folder picker, asked exactly as the settings panel asks.
    const picked = await inPage<unknown>(
      dialogChunk,
      `m.open({ directory: true, multiple: false, title: ${JSON.stringify(FOLDER_PICKER_TITLE)} })`,
    );
    expect(picked).toBe(grantDir);
  });
  afterAll(async () => {
    await session?.end();
  });

  it('are the separate scripts the page loads, with the exports it calls', async () => {
    expect(await inPage<string[]>(fsChunk, 'Object.keys(m).sort()')).toEqual([
      'BaseDirectory',
      'exists',
      'writeFile',
      'writeTextFile',
    ]);
    expect(await inPage<number>(fsChunk, 'm.BaseDirectory.Download')).toBe(7);
    expect(await inPage<string[]>(dialogChunk, 'Object.keys(m).sort()')).toEqual(['message', 'open', 'save']);
  });

  it('write text as its UTF-8 bytes, under a name that needs encoding in the path header', async () => {
    const text = 'Zoë says «bonjour» — 名前 ✓ 😀\nsecond line\r\n';
    const target = join(grantDir, 'Zoë 100% #1 ✓.json');
    expect(await inPage(fsChunk, 'm.writeTextFile(args[0], args[1])', target, text)).toBeNull();
    expect(readFileSync(target)).toEqual(Buffer.from(text, 'utf8'));
  });

  const pattern = (length: number): number[] => Array.from({ length }, (_, i) => (i * 7 + (i >> 8)) & 255);
  it.each([
    ['every byte value', 'Uint8Array.from({ length: 256 }, (_, i) => i)', Array.from({ length: 256 }, (_, i) => i)],
    [
      'only the bytes of a view into a larger buffer',
      'new Uint8Array(Uint8Array.from({ length: 16 }, (_, i) => i).buffer, 4, 8)',
      [4, 5, 6, 7, 8, 9, 10, 11],
    ],
    ['nothing, leaving the existing file empty', 'new Uint8Array(0)', []],
    ['2 MiB', 'Uint8Array.from({ length: 2 * 1024 * 1024 }, (_, i) => (i * 7 + (i >> 8)) & 255)', pattern(2 * 1024 * 1024)],
  ])('write a binary file byte for byte: %s', async (_name, bytes, expected) => {
    const target = join(grantDir, 'Card.png');
    writeFileSync(target, 'an older export that is longer than some of the new ones');
    expect(await inPage(fsChunk, `m.writeFile(args[0], ${bytes})`, target)).toBeNull();
    expect(readFileSync(target).equals(Buffer.from(expected))).toBe(true);
  });

  it('answer overlapping calls each with its own answer', async () => {
    const big = join(grantDir, 'Big.png');
    const small = join(grantDir, 'Small.json');
    const answers = await inPage<unknown[]>(
      fsChunk,
      `Promise.all([
         m.writeFile(args[0], Uint8Array.from({ length: 1024 * 1024 }, (_, i) => i & 255)),
         m.writeTextFile(args[1], '{}'),
         m.exists(args[2]),
         m.writeTextFile(args[3], 'never').catch((error) => 'refused: ' + error),
       ])`,
      big,
      small,
      join(grantDir, 'nothing-here.png'),
      join(grantDir, 'sub', 'x.json'),
    );
    expect(answers).toEqual([null, null, false, `refused: forbidden path: ${join(grantDir, 'sub', 'x.json')}`]);
    expect(readFileSync(big).equals(Buffer.from(Array.from({ length: 1024 * 1024 }, (_, i) => i & 255)))).toBe(true);
    expect(readFileSync(small, 'utf8')).toBe('{}');
  });

  it.each([
    ['the granted folder itself', '', true],
    ['a file in it', 'present.png', true],
    ['a missing file in it', 'missing.png', false],
  ])('test existence: %s', async (_name, name, expected) => {
    writeFileSync(join(grantDir, 'present.png'), 'x');
    const path = name === '' ? grantDir : join(grantDir, name);
    expect(await inPage(fsChunk, 'm.exists(args[0])', path)).toBe(expected);
  });

  it.each([
    ['in a subfolder of the grant', () => join(grantDir, 'sub', 'Card.png')],
    ['climbing out of the grant', () => `${grantDir}/../Card.png`],
    ['in a sibling its star would match unescaped', () => join(dirname(grantDir), 'Exports [1] more ä', 'Card.png')],
    ['in a folder never granted', () => join(tempDir('elsewhere'), 'Card.png')],
  ])('refuse a path outside the grant: %s', async (_name, make) => {
    const path = make();
    const refused = `forbidden path: ${path}`;
    expect(await rejection(inPage(fsChunk, 'm.writeTextFile(args[0], "card")', path))).toBe(refused);
    expect(await rejection(inPage(fsChunk, 'm.writeFile(args[0], new Uint8Array([1]))', path))).toBe(refused);
    expect(await rejection(inPage(fsChunk, 'm.exists(args[0])', path))).toBe(refused);
    expect(existsSync(path)).toBe(false);
  });

  // The built page holds no path script until something saves through the dialog; then its
  // `downloadDir` and `join` are used. Until then the calls go through the bridge object exactly as
  // web/cardfiles/bridge/path.ts sends them.
  const pathChunk = assetNaming('plugin:path|join');
  const downloadDir = (): Promise<string> =>
    pathChunk !== undefined
      ? inPage(pathChunk, 'm.downloadDir()')
      : session.run(`return window.__QUORVEL_BRIDGE__.invoke('plugin:path|resolve_directory', { directory: 7 });`);
  const joinPaths = (parts: readonly string[]): Promise<string> =>
    pathChunk !== undefined
      ? inPage(pathChunk, 'm.join(...args[0])', parts)
      : session.run(`return window.__QUORVEL_BRIDGE__.invoke('plugin:path|join', { paths: args[0] });`, parts);

  it('find the Downloads folder, and join a card name to it', async () => {
    expect(await downloadDir()).toBe(downloadsDir);
    expect(await joinPaths([downloadsDir, 'Zoë ✓.png'])).toBe(`${downloadsDir}/Zoë ✓.png`);
  });

  it.each([
    [['/out/', 'Card.png'], '/out/Card.png'],
    [['/out', 'cards', '..', 'Card.png'], '/out/Card.png'],
    [['a', '..', 'b'], 'b'],
    [[], '.'],
  ])('join %j into %s', async (parts, expected) => {
    expect(await joinPaths(parts)).toBe(expected);
  });
});

describe('the save dialog through the page\'s dialog bindings', () => {
  const saveDir = tempDir('saved');
  // The names a user might type in the dialog, in the order the dialog answers them.
  const cases: readonly [string, string | null][] = [
    ['Card', join(saveDir, 'Card.png')],
    ['Card.json', join(saveDir, 'Card.json')],
    // A trailing dot is no extension for the page either: it writes where the dialog granted.
    ['Card.', join(saveDir, 'Card..png')],
  ];
  let session: Session;
  beforeAll(async () => {
    session = await open(tempDir('save-dialog'), [...cases.map(([typed]) => join(saveDir, typed)), ':cancel']);
  });
  afterAll(async () => {
    await session?.end();
  });

  const saveAs = (): Promise<string | null> =>
    session.run(
      `const m = await import(args[0]);
       return await m.save({ defaultPath: args[1], filters: [{ name: 'PNG image', extensions: ['png'] }] });`,
      chunkNaming('plugin:dialog|message'),
      join(saveDir, 'Card.png'),
    );

  it.each(cases)('answers the chosen %s with its extension, and grants writing exactly there', async (_typed, expected) => {
    const chosen = await saveAs();
    expect(chosen).toBe(expected);
    await session.run(
      `const m = await import(args[0]); return await m.writeFile(args[1], new Uint8Array([137, 80, 78, 71]));`,
      chunkNaming('plugin:fs|write_text_file'),
      chosen,
    );
    expect([...readFileSync(String(expected))]).toEqual([137, 80, 78, 71]);
  });

  it('answers null when the dialog is cancelled', async () => {
    expect(await saveAs()).toBeNull();
  });
});

describe('the confirmation box', () => {
  let session: Session;
  beforeAll(async () => {
    session = await open(tempDir('confirm'), ['Ok', 'Cancel']);
  });
  afterAll(async () => {
    await session?.end();
  });

  // What the page's confirmation does with the dialog bindings' answer: yes exactly for "Ok".
  const confirmScript = (chunk: string): string => `
    const m = await import(${JSON.stringify(chunk)});
    const reply = await m.message(args[0], { title: 'Quorvel', kind: 'warning', buttons: 'OkCancel' });
    return { reply, yes: reply === 'Ok' };`;

  it('answers yes for OK and no for Cancel', async () => {
    const chunk = chunkNaming('plugin:dialog|message');
    const answers = [
      await session.run(confirmScript(chunk), 'Delete this saved card?'),
      await session.run(confirmScript(chunk), 'Delete this saved card?'),
    ];
    expect(answers).toEqual([
      { reply: 'Ok', yes: true },
      { reply: 'Cancel', yes: false },
    ]);
  });

  it('shows the toolkit\'s warning box titled "Quorvel"; closing it with Escape is no', async () => {
    const chunk = chunkNaming('plugin:dialog|message');
    await session.execute(
      `window.__e2eConfirm = import(arguments[0]).then((m) =>
         m.message('Start a new card?', { title: 'Quorvel', kind: 'warning', buttons: 'OkCancel' }));`,
      chunk,
    );
    await pressKey(await waitForTitled('Quorvel'), 'Escape');
    expect(await session.run(`const reply = await window.__e2eConfirm; return { reply, yes: reply === 'Ok' };`)).toEqual({
      reply: 'Cancel',
      yes: false,
    });
  });
});
