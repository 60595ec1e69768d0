import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  FORBIDDEN_NAME_CHARACTERS,
  INVISIBLE_CHARACTERS,
  MAX_FILE_NAME_LENGTH,
  RESERVED_DEVICE_NAMES,
  chooseExportFolder,
  confirmAction,
  dateStamp,
  defaultSavePath,
  ensureExtension,
  isDesktop,
  sanitizeFileName,
  saveExport,
  uniqueExportPath,
  writeExportFile,
  type FileFilter,
} from './save';
import { BRIDGE_OBJECT_NAME, DESKTOP_FLAG_NAME } from './bridge/protocol';
import { parseJson } from '../model/json';

interface Call {
  readonly command: string;
  readonly payload: unknown;
  readonly headers: Readonly<Record<string, string>> | undefined;
}

type Handler = (payload: unknown, headers?: Readonly<Record<string, string>>) => unknown;

/** A stand-in for the shell's bridge: answers by command and records every call. */
function installFakeShell(handlers: Record<string, Handler>): Call[] {
  const calls: Call[] = [];
  const bridge = {
    invoke(command: string, payload?: unknown, headers?: Readonly<Record<string, string>>) {
      calls.push({ command, payload, headers });
      const handler = handlers[command];
      if (!handler) return Promise.reject(`Command ${command} not allowed by ACL`);
      try {
        return Promise.resolve(handler(payload, headers));
      } catch (error) {
        return Promise.reject(error);
      }
    },
  };
  Object.assign(window, { [DESKTOP_FLAG_NAME]: true, [BRIDGE_OBJECT_NAME]: bridge });
  return calls;
}

function removeFakeShell(): void {
  const w = window as unknown as Record<string, unknown>;
  delete w[DESKTOP_FLAG_NAME];
  delete w[BRIDGE_OBJECT_NAME];
}

/** Joins like the shell on Windows: a backslash after every part that lacks a separator. */
const joinHandler: Handler = (payload) => {
  const { paths } = payload as { paths: string[] };
  return paths.map((p, i) => (i < paths.length - 1 && !/[\\/]$/.test(p) ? `${p}\\` : p)).join('');
};

/** A folder of existing files; exists answers from it. */
function folderHandlers(existing: readonly string[]): Record<string, Handler> {
  const files = new Set(existing);
  return {
    'plugin:path|join': joinHandler,
    'plugin:fs|exists': (payload) => files.has((payload as { path: string }).path),
    'plugin:fs|write_file': () => null,
    'plugin:fs|write_text_file': () => null,
  };
}

const PNG_FILTERS: readonly FileFilter[] = [{ name: 'PNG image', extensions: ['png'] }];
const JSON_FILTERS: readonly FileFilter[] = [{ name: 'JSON', extensions: ['json'] }];

function bodyText(call: Call | undefined): string {
  return new TextDecoder().decode(call?.payload as Uint8Array);
}

afterEach(() => {
  removeFakeShell();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('sanitizeFileName', () => {
  it.each([
    ['  My Card.png  ', 'My Card.png'],
    ['a/b:c?.json', 'abc.json'],
    ['CON.png', 'CON_.png'],
    ['con.txt.png', 'con_.txt.png'],
    ['Lpt9', 'Lpt9_'],
    ['com0.png', 'com0.png'],
    ['lpt0', 'lpt0'],
    ['.png', 'png'],
    ['name.', 'name'],
    ['....png', 'character.png'],
    ['', 'character'],
    ['x.verylongext', 'x.verylongext'],
    ['card.PNG', 'card.PNG'],
    ['a\tb', 'ab'],
    ['a\nb\r', 'ab'],
    ['a  b', 'a b'],
    ['a\u00a0b', 'a b'],
    ['a\u3000\u2003 b', 'a b'],
    ['zero\u200bwidth', 'zerowidth'],
    ['right\u200fto\u202eleft\u2066', 'righttoleft'],
    ['<>:"/\\|?*', 'character'],
    ['\u0000ctrl\u007f\u009f', 'ctrl'],
    [' . name . .json', 'name.json'],
  ])('%j becomes %j', (name, expected) => {
    expect(sanitizeFileName(name)).toBe(expected);
  });

  it.each([undefined, null])('an absent name (%s) becomes the fallback', (name) => {
    expect(sanitizeFileName(name)).toBe('character');
    expect(sanitizeFileName(name, 'card')).toBe('card');
  });

  it.each([
    ['a whole number', 42, '42'],
    ['a negative fraction', -3.5, '-3.5'],
    ['zero', 0, '0'],
    ['a big whole number read from a file', parseJson('{"n":123456789012345678901234}'), '123456789012345678901234'],
    ['a list', ['Alice', 'Bob'], 'character'],
    ['an object', { first: 'Alice' }, 'character'],
    ['a boolean', true, 'character'],
    ['a list holding a text', ['CON'], 'character'],
  ])('a name that is %s gives a sensible file name', (_what, value, expected) => {
    const name = value !== null && typeof value === 'object' && 'n' in value ? (value as { n: unknown }).n : value;
    expect(sanitizeFileName(name)).toBe(expected);
    expect(sanitizeFileName(name, 'card')).toBe(expected === 'character' ? 'card' : expected);
  });

  it('caps the stem at the maximum length, without counting the extension', () => {
    expect(sanitizeFileName(`${'a'.repeat(130)}.png`)).toBe(`${'a'.repeat(120)}.png`);
  });

  it('does not cut a character above U+FFFF in half', () => {
    expect(sanitizeFileName(`${'a'.repeat(119)}\u{1F600}.png`)).toBe(`${'a'.repeat(119)}.png`);
  });

  it('removes dots and spaces left at the end by the cut', () => {
    expect(sanitizeFileName(`${'a'.repeat(117)} . x.png`)).toBe(`${'a'.repeat(117)}.png`);
  });

  it('may exceed the cap by one when a reserved name is marked', () => {
    const name = `con.${'a'.repeat(200)}`;
    const result = sanitizeFileName(name);
    expect(result).toBe(`con_.${'a'.repeat(116)}`);
    expect(result.length).toBe(MAX_FILE_NAME_LENGTH + 1);
  });

  it('lists the forbidden, invisible and reserved names', () => {
    for (const ch of '<>:"/\\|?*\u0000\u001f\u007f\u009f') {
      expect(FORBIDDEN_NAME_CHARACTERS.test(ch)).toBe(true);
    }
    expect(FORBIDDEN_NAME_CHARACTERS.test('\u00a0')).toBe(false);
    for (const ch of '\u200b\u200f\u202a\u202e\u2060\u2066\u2069\ufeff') {
      expect(INVISIBLE_CHARACTERS.test(ch)).toBe(true);
    }
    expect(RESERVED_DEVICE_NAMES.size).toBe(22);
    expect(RESERVED_DEVICE_NAMES.has('com0')).toBe(false);
  });
});

describe('ensureExtension', () => {
  it.each([
    ['C:\\out\\card', 'png', 'C:\\out\\card.png'],
    ['C:\\out\\card', '.png', 'C:\\out\\card.png'],
    ['C:\\out\\card.txt', 'png', 'C:\\out\\card.txt'],
    ['C:\\my.folder\\card', 'png', 'C:\\my.folder\\card.png'],
    ['C:\\out\\card.', 'png', 'C:\\out\\card..png'],
    ['/home/me/my.dir/card', 'json', '/home/me/my.dir/card.json'],
    ['/home/me/card.json', 'png', '/home/me/card.json'],
    ['card', 'json', 'card.json'],
  ])('%j with %j gives %j', (path, extension, expected) => {
    expect(ensureExtension(path, extension)).toBe(expected);
  });
});

describe('dateStamp', () => {
  it.each([
    [new Date(2025, 2, 9, 23, 59), '2025-03-09'],
    [new Date(2025, 11, 31, 0, 0), '2025-12-31'],
    [new Date(2024, 0, 1, 12), '2024-01-01'],
  ])('%s gives %j', (moment, expected) => {
    expect(dateStamp(moment)).toBe(expected);
  });
});

describe('isDesktop', () => {
  it('is false in a browser and true once the shell has set its flag', () => {
    expect(isDesktop()).toBe(false);
    installFakeShell({});
    expect(isDesktop()).toBe(true);
  });

  it('wants the flag to be exactly true', () => {
    Object.assign(window, { [DESKTOP_FLAG_NAME]: 'true' });
    expect(isDesktop()).toBe(false);
  });
});

describe('uniqueExportPath', () => {
  const moment = new Date(2025, 2, 9, 10);

  it.each([
    [[], 'C:\\out\\Card.png', 'C:\\out\\Card.png'],
    [['C:\\out\\Card.png'], 'C:\\out\\Card.png', 'C:\\out\\Card 2025-03-09.png'],
    [
      ['C:\\out\\Card.png', 'C:\\out\\Card 2025-03-09.png'],
      'C:\\out\\Card.png',
      'C:\\out\\Card 2025-03-09 (2).png',
    ],
    [
      [
        'C:\\out\\Card.png',
        'C:\\out\\Card 2025-03-09.png',
        'C:\\out\\Card 2025-03-09 (2).png',
        'C:\\out\\Card 2025-03-09 (3).png',
      ],
      'C:\\out\\Card.png',
      'C:\\out\\Card 2025-03-09 (4).png',
    ],
    [['C:\\my.out\\Card'], 'C:\\my.out\\Card', 'C:\\my.out\\Card 2025-03-09'],
    [['/out/a.b.json'], '/out/a.b.json', '/out/a.b 2025-03-09.json'],
  ])('with %j, %j gives %j', async (existing, path, expected) => {
    installFakeShell(folderHandlers(existing));
    await expect(uniqueExportPath(path, moment)).resolves.toBe(expected);
  });

  it('fails when the shell refuses the existence test', async () => {
    installFakeShell({
      'plugin:fs|exists': (payload) => {
        throw `forbidden path: ${(payload as { path: string }).path}`;
      },
    });
    await expect(uniqueExportPath('C:\\gone\\Card.png', moment)).rejects.toBe(
      'forbidden path: C:\\gone\\Card.png',
    );
  });
});

describe('saveExport in a browser', () => {
  it.each([
    ['text', 'x', JSON_FILTERS, null],
    ['blob to a folder', new Blob([new Uint8Array([1])]), PNG_FILTERS, 'C:\\out'],
  ] as const)('answers "web" for %s without calling the shell', async (_, data, filters, folder) => {
    const invoke = vi.fn();
    Object.assign(window, { [BRIDGE_OBJECT_NAME]: { invoke } });
    await expect(saveExport(data, 'Card.png', filters, folder)).resolves.toBe('web');
    expect(invoke).not.toHaveBeenCalled();
  });
});

describe('saveExport into the export folder', () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2025, 2, 9, 15, 30));
  });

  it('writes under a dated, counted name when the plain and dated names are taken', async () => {
    const calls = installFakeShell(
      folderHandlers(['C:\\out\\Card.png', 'C:\\out\\Card 2025-03-09.png']),
    );
    const bytes = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0, 255]);

    await expect(saveExport(new Blob([bytes]), 'Card.png', PNG_FILTERS, 'C:\\out')).resolves.toBe(
      'saved',
    );

    expect(calls.map((c) => c.command)).toEqual([
      'plugin:path|join',
      'plugin:fs|exists',
      'plugin:fs|exists',
      'plugin:fs|exists',
      'plugin:fs|write_file',
    ]);
    expect(calls[0].payload).toEqual({ paths: ['C:\\out', 'Card.png'] });
    const write = calls[4];
    expect(write.headers).toEqual({
      path: encodeURIComponent('C:\\out\\Card 2025-03-09 (2).png'),
      options: '{}',
    });
    expect(write.payload).toBeInstanceOf(Uint8Array);
    expect(Array.from(write.payload as Uint8Array)).toEqual(Array.from(bytes));
  });

  it('writes a text as UTF-8 under the cleaned name with the extension added', async () => {
    const calls = installFakeShell(folderHandlers([]));
    await expect(saveExport('{"name":"Zoë ✨"}', ' Zoë: <1> ', JSON_FILTERS, '/srv/out')).resolves.toBe(
      'saved',
    );
    expect(calls.some((c) => c.command.startsWith('plugin:dialog'))).toBe(false);
    const write = calls.find((c) => c.command === 'plugin:fs|write_text_file');
    expect(write?.headers?.path).toBe(encodeURIComponent('/srv/out\\Zoë 1.json'));
    expect(bodyText(write)).toBe('{"name":"Zoë ✨"}');
  });

  it('passes a write failure on', async () => {
    installFakeShell({
      ...folderHandlers([]),
      'plugin:fs|write_file': () => {
        throw 'failed to open file at path: C:\\out\\Card.png with error: gone';
      },
    });
    await expect(
      saveExport(new Blob([new Uint8Array([1])]), 'Card.png', PNG_FILTERS, 'C:\\out'),
    ).rejects.toBe('failed to open file at path: C:\\out\\Card.png with error: gone');
  });

  it('does not fall back to the dialog when the folder is no longer granted', async () => {
    const calls = installFakeShell({
      'plugin:path|join': joinHandler,
      'plugin:fs|exists': () => {
        throw 'forbidden path: C:\\out\\Card.png';
      },
    });
    await expect(saveExport('x', 'Card', JSON_FILTERS, 'C:\\out')).rejects.toBe(
      'forbidden path: C:\\out\\Card.png',
    );
    expect(calls.map((c) => c.command)).toEqual(['plugin:path|join', 'plugin:fs|exists']);
  });
});

describe('saveExport through the save dialog', () => {
  function dialogShell(answer: unknown, downloads: () => unknown = () => '/home/me/Downloads'): Call[] {
    return installFakeShell({
      'plugin:path|resolve_directory': downloads,
      'plugin:path|join': (payload) => (payload as { paths: string[] }).paths.join('/'),
      'plugin:dialog|save': () => answer,
      'plugin:fs|write_file': () => null,
      'plugin:fs|write_text_file': () => null,
    });
  }

  it('opens in Downloads with the cleaned name and writes the chosen path', async () => {
    const calls = dialogShell('/home/me/cards/Card.png');
    await expect(
      saveExport(new Blob([new Uint8Array([7, 8])]), 'Card?.png', PNG_FILTERS, null),
    ).resolves.toBe('saved');

    expect(calls.find((c) => c.command === 'plugin:path|resolve_directory')?.payload).toEqual({
      directory: 7,
    });
    expect(calls.find((c) => c.command === 'plugin:dialog|save')?.payload).toEqual({
      options: { defaultPath: '/home/me/Downloads/Card.png', filters: PNG_FILTERS },
    });
    const write = calls.find((c) => c.command === 'plugin:fs|write_file');
    expect(write?.headers).toEqual({
      path: encodeURIComponent('/home/me/cards/Card.png'),
      options: '{}',
    });
    expect(Array.from(write?.payload as Uint8Array)).toEqual([7, 8]);
    expect(calls.some((c) => c.command === 'plugin:fs|exists')).toBe(false);
  });

  it('adds the extension to a chosen path without one', async () => {
    const calls = dialogShell('C:\\x\\Card');
    await expect(saveExport('{}', 'Card.json', JSON_FILTERS, '')).resolves.toBe('saved');
    const write = calls.find((c) => c.command === 'plugin:fs|write_text_file');
    expect(write?.headers?.path).toBe(encodeURIComponent('C:\\x\\Card.json'));
  });

  it.each([null, ''])('answers "cancelled" and writes nothing when the dialog gives %j', async (answer) => {
    const calls = dialogShell(answer);
    await expect(saveExport('{}', 'Card.json', JSON_FILTERS, null)).resolves.toBe('cancelled');
    expect(calls.some((c) => c.command.startsWith('plugin:fs|'))).toBe(false);
  });

  it('proposes the bare name when the Downloads folder cannot be had', async () => {
    const calls = dialogShell(null, () => {
      throw 'no Downloads folder';
    });
    await saveExport('{}', 'Card.json', JSON_FILTERS, null);
    expect(calls.find((c) => c.command === 'plugin:dialog|save')?.payload).toEqual({
      options: { defaultPath: 'Card.json', filters: JSON_FILTERS },
    });
  });

  it('passes a failing dialog on', async () => {
    installFakeShell({ 'plugin:path|resolve_directory': () => '/d', 'plugin:path|join': joinHandler });
    await expect(saveExport('{}', 'Card.json', JSON_FILTERS, null)).rejects.toBe(
      'Command plugin:dialog|save not allowed by ACL',
    );
  });
});

describe('defaultSavePath and writeExportFile', () => {
  it('never fails: without a bridge the name comes back', async () => {
    await expect(defaultSavePath('Card.png')).resolves.toBe('Card.png');
  });

  it('sends an empty text as zero bytes', async () => {
    const calls = installFakeShell({ 'plugin:fs|write_text_file': () => null });
    await writeExportFile('/a/b c%.json', '');
    expect(calls[0].headers).toEqual({ path: '%2Fa%2Fb%20c%25.json', options: '{}' });
    expect((calls[0].payload as Uint8Array).byteLength).toBe(0);
  });
});

describe('chooseExportFolder', () => {
  it('gives null at once in a browser', async () => {
    await expect(chooseExportFolder()).resolves.toBeNull();
  });

  it.each([
    ['/home/me/exports', '/home/me/exports'],
    [null, null],
    [['/a', '/b'], null],
  ])('opens the folder picker; answer %j gives %j', async (answer, expected) => {
    const calls = installFakeShell({ 'plugin:dialog|open': () => answer });
    await expect(chooseExportFolder()).resolves.toBe(expected);
    expect(calls).toEqual([
      {
        command: 'plugin:dialog|open',
        payload: { options: { directory: true, multiple: false, title: 'Choose an export folder' } },
        headers: undefined,
      },
    ]);
  });

  it('passes a failing dialog on', async () => {
    installFakeShell({
      'plugin:dialog|open': () => {
        throw 'dialog failed';
      },
    });
    await expect(chooseExportFolder()).rejects.toBe('dialog failed');
  });
});

describe('confirmAction', () => {
  it.each([
    ['Ok', true],
    ['Cancel', false],
    ['Yes', false],
  ])('shows a warning box titled Quorvel; reply %j gives %s', async (reply, expected) => {
    const calls = installFakeShell({ 'plugin:dialog|message': () => reply });
    const confirm = vi.spyOn(window, 'confirm');
    await expect(confirmAction('Discard the card?')).resolves.toBe(expected);
    expect(calls[0]).toEqual({
      command: 'plugin:dialog|message',
      payload: { message: 'Discard the card?', title: 'Quorvel', kind: 'warning', buttons: 'OkCancel' },
      headers: undefined,
    });
    expect(confirm).not.toHaveBeenCalled();
  });

  it('counts a failing dialog as no and logs it', async () => {
    installFakeShell({});
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await expect(confirmAction('Sure?')).resolves.toBe(false);
    expect(error).toHaveBeenCalledWith(
      'Confirmation dialog failed:',
      'Command plugin:dialog|message not allowed by ACL',
    );
  });

  it.each([true, false])('asks the browser in a browser; its answer %s is kept', async (answer) => {
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(answer);
    await expect(confirmAction('Sure?', 'Ignored title')).resolves.toBe(answer);
    expect(confirm).toHaveBeenCalledWith('Sure?');
  });
});
