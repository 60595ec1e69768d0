import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  AUTO_GROW_FIELDS,
  AUTO_GROW_LABELS,
  DEFAULT_AUTO_GROW,
  DEFAULT_SETTINGS,
  FORMAT_VERSIONS,
  SETTINGS_STORAGE_KEY,
  isFormatVersion,
  loadSettings,
  normalizeAutoGrow,
  normalizeHexColor,
  saveSettings,
  type Settings,
} from './settings';

function store(value: unknown): void {
  localStorage.setItem(SETTINGS_STORAGE_KEY, typeof value === 'string' ? value : JSON.stringify(value));
}

const EXPECTED_DEFAULTS: Settings = {
  janitorMode: true,
  allowOtherFormats: false,
  formatVersion: 'v1',
  theme: 'janitor',
  customAccent: '#8b5cf6',
  customBackground: '#171717',
  exportDirectory: null,
  stickyMenuBar: false,
  autoGrow: {
    description: false,
    personality: false,
    scenario: false,
    firstMessage: false,
    exampleMessages: false,
    systemPrompt: false,
    postHistoryInstructions: false,
    creatorNotes: false,
    lorebookContent: false,
    bio: false,
  },
};

afterEach(() => {
  vi.restoreAllMocks();
});

describe('constants', () => {
  it('hold the layouts, the auto-grow keys in panel order, and the defaults', () => {
    expect(FORMAT_VERSIONS).toEqual(['v1', 'v1x', 'v2', 'v3']);
    expect(AUTO_GROW_FIELDS.map((key) => AUTO_GROW_LABELS[key])).toEqual([
      'Description',
      'Personality',
      'Scenario',
      'First message',
      'Example messages',
      'System prompt',
      'Post-history instructions',
      'Creator notes',
      'Lorebook entry content',
      'Bio (HTML)',
    ]);
    expect(DEFAULT_SETTINGS).toEqual(EXPECTED_DEFAULTS);
    expect(Object.keys(DEFAULT_AUTO_GROW)).toEqual([...AUTO_GROW_FIELDS]);
  });
});

describe('loadSettings', () => {
  it.each([['nothing stored', null], ['an empty text', '']])('gives the defaults for %s, silently', (_, stored) => {
    if (stored !== null) store(stored);
    const error = vi.spyOn(console, 'error');
    expect(loadSettings()).toEqual(EXPECTED_DEFAULTS);
    expect(error).not.toHaveBeenCalled();
  });

  it.each([
    ['malformed JSON', '{"theme":'],
    ['a JSON null', 'null'],
  ])('gives the defaults and logs for %s', (_, text) => {
    store(text);
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    expect(loadSettings()).toEqual(EXPECTED_DEFAULTS);
    expect(error).toHaveBeenCalledWith('Error loading settings:', expect.anything());
  });

  it('gives the defaults and logs when storage throws', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('storage disabled');
    });
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    expect(loadSettings()).toEqual(EXPECTED_DEFAULTS);
    expect(error).toHaveBeenCalledWith('Error loading settings:', expect.any(Error));
  });

  it.each([['a number', '42'], ['a text', '"dark"'], ['true', 'true'], ['a list', '[1,2]']])(
    'gives the defaults without a log for %s',
    (_, text) => {
      store(text);
      const error = vi.spyOn(console, 'error');
      expect(loadSettings()).toEqual(EXPECTED_DEFAULTS);
      expect(error).not.toHaveBeenCalled();
    },
  );

  it.each<[string, Record<string, unknown>, Partial<Settings>]>([
    ['only a theme', { theme: 'christmas' }, { theme: 'christmas' }],
    ['a theme in the wrong case', { theme: 'Janitor' }, { theme: 'janitor' }],
    ['an unknown theme', { theme: 'dark' }, {}],
    ['the classic theme', { theme: 'default' }, { theme: 'default' }],
    ['a short upper-case accent with spaces', { customAccent: '  #AbC ' }, { customAccent: '#aabbcc' }],
    ['an upper-case background', { customBackground: '#00FF7F' }, { customBackground: '#00ff7f' }],
    ['an accent without "#"', { customAccent: '8b5cf6' }, {}],
    ['a four-digit accent', { customAccent: '#abcd' }, {}],
    ['a five-digit accent', { customAccent: '#abcde' }, {}],
    ['a non-hex accent', { customAccent: '#12345g' }, {}],
    ['a folder of spaces', { exportDirectory: '   ' }, {}],
    ['a folder with spaces around it', { exportDirectory: ' C:\\out\u00a0' }, { exportDirectory: 'C:\\out' }],
    ['a folder that is no text', { exportDirectory: 7 }, {}],
    ['a text "true" for a switch', { janitorMode: 'true', stickyMenuBar: 1 }, {}],
    ['switches', { janitorMode: false, allowOtherFormats: true, stickyMenuBar: true }, {
      janitorMode: false,
      allowOtherFormats: true,
      stickyMenuBar: true,
    }],
    ['layout v4', { formatVersion: 'v4' }, {}],
    ['layout V2', { formatVersion: 'V2' }, {}],
    ['layout v1x', { formatVersion: 'v1x' }, { formatVersion: 'v1x' }],
    ['v3 while locked', { allowOtherFormats: false, formatVersion: 'v3' }, { formatVersion: 'v3' }],
    ['a text "true" for the bio flag', { autoGrow: { bio: 'true' } }, {}],
    [
      'a bio flag and a foreign key',
      { autoGrow: { bio: true, headline: true } },
      { autoGrow: { ...EXPECTED_DEFAULTS.autoGrow, bio: true } },
    ],
    ['auto-grow as a list', { autoGrow: [true] }, {}],
    ['a foreign member', { extra: 1, theme: 'custom' }, { theme: 'custom' }],
  ])('repairs %s member by member', (_, stored, changed) => {
    store(stored);
    const loaded = loadSettings();
    expect(loaded).toEqual({ ...EXPECTED_DEFAULTS, ...changed });
    expect(Object.keys(loaded)).toEqual(Object.keys(EXPECTED_DEFAULTS));
    expect(Object.keys(loaded.autoGrow)).toEqual([...AUTO_GROW_FIELDS]);
  });

  it('hands out fresh records that never share the defaults', () => {
    const a = loadSettings();
    const b = loadSettings();
    (a.autoGrow as Record<string, boolean>).bio = true;
    expect(b.autoGrow.bio).toBe(false);
    expect(DEFAULT_AUTO_GROW.bio).toBe(false);
    expect(DEFAULT_SETTINGS.autoGrow.bio).toBe(false);
    expect(a).not.toBe(DEFAULT_SETTINGS);
  });
});

describe('saveSettings', () => {
  const record: Settings = {
    janitorMode: false,
    allowOtherFormats: true,
    formatVersion: 'v3',
    theme: 'custom',
    customAccent: '#ff0000',
    customBackground: '#000000',
    exportDirectory: '/home/me/out',
    stickyMenuBar: true,
    autoGrow: { ...DEFAULT_AUTO_GROW, firstMessage: true, bio: true },
  };

  it('stores compact JSON in record order, and loads back the same record', () => {
    saveSettings(record);
    const text = localStorage.getItem(SETTINGS_STORAGE_KEY);
    expect(text).toBe(
      '{"janitorMode":false,"allowOtherFormats":true,"formatVersion":"v3","theme":"custom",' +
        '"customAccent":"#ff0000","customBackground":"#000000","exportDirectory":"/home/me/out",' +
        '"stickyMenuBar":true,"autoGrow":{"description":false,"personality":false,"scenario":false,' +
        '"firstMessage":true,"exampleMessages":false,"systemPrompt":false,' +
        '"postHistoryInstructions":false,"creatorNotes":false,"lorebookContent":false,"bio":true}}',
    );
    expect(loadSettings()).toEqual(record);
  });

  it('stores a missing folder as JSON null', () => {
    saveSettings(DEFAULT_SETTINGS);
    expect(JSON.parse(localStorage.getItem(SETTINGS_STORAGE_KEY) ?? '')).toMatchObject({
      exportDirectory: null,
    });
    expect(loadSettings()).toEqual(EXPECTED_DEFAULTS);
  });

  it('logs and carries on when storage refuses the write', () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    expect(() => saveSettings(record)).not.toThrow();
    expect(error).toHaveBeenCalledWith('Error saving settings:', expect.any(DOMException));
  });
});

describe('isFormatVersion', () => {
  it.each([
    ['v1', true],
    ['v1x', true],
    ['v2', true],
    ['v3', true],
    ['V1', false],
    ['v4', false],
    [' v1', false],
    [1, false],
    [null, false],
  ])('%j gives %s', (value, expected) => {
    expect(isFormatVersion(value)).toBe(expected);
  });
});

describe('normalizeHexColor', () => {
  it.each([
    ['#abc', '#aabbcc'],
    ['#AbC', '#aabbcc'],
    ['  #AABBCC\t', '#aabbcc'],
    ['#8b5cf6', '#8b5cf6'],
    ['8b5cf6', null],
    ['#abcd', null],
    ['#abcde', null],
    ['#abcdef0', null],
    ['#ggg', null],
    ['x#abc', null],
    ['', null],
    [0x8b5cf6, null],
    [null, null],
  ])('%j gives %j', (value, expected) => {
    expect(normalizeHexColor(value)).toBe(expected);
  });
});

describe('normalizeAutoGrow', () => {
  it.each([undefined, null, 5, 'bio', [true]])('gives all flags off for %j', (value) => {
    const flags = normalizeAutoGrow(value);
    expect(flags).toEqual(DEFAULT_AUTO_GROW);
    expect(flags).not.toBe(DEFAULT_AUTO_GROW);
  });

  it('copies boolean flags of the ten keys only', () => {
    expect(normalizeAutoGrow({ scenario: true, bio: 'yes', other: true, creatorNotes: false })).toEqual({
      ...DEFAULT_AUTO_GROW,
      scenario: true,
    });
  });
});
