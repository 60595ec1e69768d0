import { afterEach, describe, expect, it, vi } from 'vitest';
import { createEmptyCard, type CardLayout, type CardRecord } from '../model/card';
import { normalizeImportedCard } from '../model/layouts';
import { parseJson } from '../model/json';
import { readBlobBytes } from './blobBytes';
import { downloadBlob, downloadCardJson, serializeCardJson } from './cardJson';

describe('serializeCardJson', () => {
  it('writes the empty card as V1 in eight lines', () => {
    expect(serializeCardJson(createEmptyCard(), 'v1')).toBe(
      [
        '{',
        '  "name": "",',
        '  "description": "",',
        '  "personality": "",',
        '  "scenario": "",',
        '  "first_mes": "",',
        '  "mes_example": ""',
        '}',
      ].join('\n'),
    );
  });

  it('writes the empty card as V2: three members, data indented with fourteen members', () => {
    const text = serializeCardJson(createEmptyCard(), 'v2');
    const lines = text.split('\n');
    expect(lines.slice(0, 4)).toEqual(['{', '  "spec": "chara_card_v2",', '  "spec_version": "2.0",', '  "data": {']);
    expect(lines.slice(-2)).toEqual(['  }', '}']);
    const dataLines = lines.slice(4, -2);
    expect(dataLines).toHaveLength(14);
    expect(dataLines.every((l) => /^ {4}"[a-z_]+": /.test(l))).toBe(true);
    expect(dataLines).toContain('    "alternate_greetings": [],');
    expect(dataLines).toContain('    "tags": [],');
    expect(dataLines.at(-1)).toBe('    "extensions": {}');
    expect(text.endsWith('\n')).toBe(false);
  });

  it('escapes minimally and writes non-ASCII as itself', () => {
    const card: CardRecord = { ...createEmptyCard(), description: 'First line\nSecond — “line” \\ \u0007 🌸' };
    const text = serializeCardJson(card, 'v1');
    expect(text).toContain('  "description": "First line\\nSecond — “line” \\\\ \\u0007 🌸",');
  });

  it('indents nested lists and objects by two more spaces', () => {
    const card: CardRecord = { ...createEmptyCard(), tags: ['a', 'b'], extensions: { depth: { n: 1 } } };
    const text = serializeCardJson(card, 'v3');
    expect(text).toContain('    "tags": [\n      "a",\n      "b"\n    ],');
    expect(text).toContain('    "extensions": {\n      "depth": {\n        "n": 1\n      }\n    },');
  });

  it.each<[CardLayout, string | undefined]>([
    ['v1', undefined],
    ['v1x', undefined],
    ['v2', 'chara_card_v2'],
    ['v3', 'chara_card_v3'],
  ])('writes %s in its layout and reads back to the same record', (layout, spec) => {
    const card: CardRecord = { ...createEmptyCard(), name: 'Zoë 夜', first_mes: 'Hi' };
    const value = parseJson(serializeCardJson(card, layout)) as Record<string, unknown>;
    expect(value.spec).toBe(spec);
    expect(normalizeImportedCard(value)).toEqual(card);
  });

  it('writes any other layout value as V3', () => {
    expect(serializeCardJson(createEmptyCard(), 'v4' as CardLayout)).toBe(serializeCardJson(createEmptyCard(), 'v3'));
  });
});

describe('downloads', () => {
  afterEach(() => {
    vi.restoreAllMocks();
  });

  /** Catches the link that a download clicks, instead of letting jsdom navigate. */
  function catchDownload() {
    const seen: { href: string; download: string; inDocument: boolean }[] = [];
    const created: Blob[] = [];
    const revoked: string[] = [];
    vi.spyOn(URL, 'createObjectURL').mockImplementation((blob: Blob | MediaSource) => {
      created.push(blob as Blob);
      return `blob:test/${created.length}`;
    });
    vi.spyOn(URL, 'revokeObjectURL').mockImplementation((url: string) => void revoked.push(url));
    const onClick = (e: Event) => {
      const a = e.target as HTMLAnchorElement;
      seen.push({ href: a.href, download: a.download, inDocument: document.body.contains(a) });
      e.preventDefault();
    };
    document.addEventListener('click', onClick);
    return { seen, created, revoked, stop: () => document.removeEventListener('click', onClick) };
  }

  it('clicks a temporary link with the file name, removes it and revokes the URL', () => {
    const d = catchDownload();
    const blob = new Blob(['x']);
    downloadBlob(blob, 'card.png');
    d.stop();
    expect(d.created).toEqual([blob]);
    expect(d.seen).toEqual([{ href: 'blob:test/1', download: 'card.png', inDocument: true }]);
    expect(d.revoked).toEqual(['blob:test/1']);
    expect(document.querySelector('a')).toBeNull();
  });

  it('downloads the card JSON text as application/json', async () => {
    const d = catchDownload();
    const card: CardRecord = { ...createEmptyCard(), name: 'Zoë — 夜' };
    downloadCardJson(card, 'v2', 'Zoe.json');
    d.stop();
    expect(d.seen.map((s) => s.download)).toEqual(['Zoe.json']);
    expect(d.created[0].type).toBe('application/json');
    const bytes = await readBlobBytes(d.created[0]);
    expect(new TextDecoder().decode(bytes)).toBe(serializeCardJson(card, 'v2'));
    expect(Array.from(bytes.subarray(0, 3))).not.toEqual([0xef, 0xbb, 0xbf]);
  });
});
