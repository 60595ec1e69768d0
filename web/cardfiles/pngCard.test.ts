import { afterEach, beforeEach, describe, expect, it, vi, type MockInstance } from 'vitest';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createEmptyCard, type CardLayout, type CardRecord } from '../model/card';
import { normalizeImportedCard, toLayout } from '../model/layouts';
import { parseJson, stringifyJson } from '../model/json';
import { encodeBase64 } from './base64';
import { readBlobBytes } from './blobBytes';
import { makeCardChunk, readCardFromPng, writeCardToPng, writeCardToPngBytes } from './pngCard';
import { decodeTextChunk, encodeTextChunk, readPngChunks, writePngChunks, type PngChunk } from './pngChunks';
import { testPng } from './testPng';

const utf8 = new TextEncoder();
const pngBlob = (bytes: Uint8Array): Blob => new Blob([bytes as BlobPart], { type: 'image/png' });
/** A card chunk holding arbitrary JSON text. */
const cardText = (keyword: string, json: string): PngChunk => encodeTextChunk(keyword, encodeBase64(utf8.encode(json)));
const portraitWith = (...chunks: PngChunk[]): Blob => pngBlob(testPng({ beforeIend: chunks }));
const textChunks = (bytes: Uint8Array) =>
  readPngChunks(bytes)
    .filter((c) => c.name === 'tEXt')
    .map((c) => decodeTextChunk(c.data));

const NON_ASCII = 'Zoë — 夜桜 🌸 “quoted” \\ back\nline\ttab \u0001 café';

/** A card that each layout carries completely, so reading it back gives the very same record. */
const FULL_CARDS: Record<CardLayout, CardRecord> = (() => {
  const empty = createEmptyCard();
  const v1: CardRecord = {
    ...empty,
    name: NON_ASCII,
    description: 'Description — with an em dash',
    personality: '性格',
    scenario: 'A rainy night 🌧️',
    first_mes: 'Hello!\r\nHow are you?',
    mes_example: '<START>\n{{user}}: hi',
  };
  const v1x: CardRecord = { ...v1, alternate_greetings: ['Hi there', 'もしもし'] };
  const v2: CardRecord = {
    ...v1x,
    creator_notes: 'Notes ✍️',
    system_prompt: 'Be kind.',
    post_history_instructions: 'Stay in character.',
    tags: ['fantasy', 'ファンタジー'],
    creator: 'Ünal',
    character_version: '2.5',
    extensions: { talkativeness: '0.5', depth_prompt: { depth: 4, prompt: 'x' } },
    character_book: {
      extensions: {},
      entries: [
        {
          keys: ['sakura', '桜'],
          content: 'Cherry trees — everywhere',
          extensions: {},
          enabled: true,
          insertion_order: 1,
          id: 1,
          name: 'Trees',
          priority: 10,
          position: 'before_char',
        },
      ],
    },
  };
  const v3: CardRecord = {
    ...v2,
    assets: [{ type: 'icon', uri: 'ccdefault:', name: 'main', ext: 'png' }],
    nickname: 'Zo',
    creator_notes_multilingual: { ja: 'メモ' },
    source: ['https://example.com/card'],
    group_only_greetings: ['Hello, everyone'],
    creation_date: 1_700_000_000,
    modification_date: 1_700_000_500,
  };
  return { v1, v1x, v2, v3 };
})();

const LAYOUTS: CardLayout[] = ['v1', 'v1x', 'v2', 'v3'];

let errorSpy: MockInstance<typeof console.error>;
beforeEach(() => {
  errorSpy = vi.spyOn(console, 'error').mockImplementation(() => undefined);
});
afterEach(() => {
  errorSpy.mockRestore();
});

describe('writeCardToPng and readCardFromPng', () => {
  it.each(LAYOUTS)('round-trips a %s card, non-ASCII included, through a PNG', async (layout) => {
    const card = FULL_CARDS[layout];
    const written = await writeCardToPng(portraitWith(), card, layout);
    expect(written.type).toBe('image/png');
    const found = await readCardFromPng(written);
    expect(found).toBeDefined();
    expect(found!.detectedVersion).toBe(layout);
    // The parsed card is the layout's value, member order included.
    expect(stringifyJson(found!.card)).toBe(stringifyJson(toLayout(card, layout)));
    expect(normalizeImportedCard(found!.card)).toEqual(card);
    expect(errorSpy).not.toHaveBeenCalled();
  });

  it.each(LAYOUTS)('writes a %s card as one pure-ASCII card chunk of compact JSON', async (layout) => {
    const bytes = await readBlobBytes(await writeCardToPng(portraitWith(), FULL_CARDS[layout], layout));
    const cardChunks = readPngChunks(bytes).filter((c) => c.name === 'tEXt');
    expect(cardChunks).toHaveLength(1);
    const data = cardChunks[0].data;
    expect(Array.from(data).filter((b) => b >= 0x80)).toEqual([]);
    const { keyword, text } = decodeTextChunk(data);
    expect(keyword).toBe(layout === 'v3' ? 'ccv3' : 'chara');
    expect(text).toMatch(/^[A-Za-z0-9+/]+=*$/);
    expect(text.length % 4).toBe(0);
    const json = new TextDecoder().decode(Buffer.from(text, 'base64'));
    expect(json).toBe(stringifyJson(toLayout(FULL_CARDS[layout], layout)));
    expect(json).not.toMatch(/\n|": /); // compact: line breaks only as \n escapes
    expect(json).toContain('夜桜 🌸');
  });

  it('writes the empty card in every layout', async () => {
    for (const layout of LAYOUTS) {
      const found = await readCardFromPng(await writeCardToPng(portraitWith(), createEmptyCard(), layout));
      expect(found?.card).toEqual(parseJson(stringifyJson(toLayout(createEmptyCard(), layout))));
    }
  });
});

describe('readCardFromPng', () => {
  const v2Json = stringifyJson(toLayout(FULL_CARDS.v2, 'v2'));
  const v3Json = stringifyJson(toLayout(FULL_CARDS.v3, 'v3'));
  const v1Json = stringifyJson(toLayout(FULL_CARDS.v1, 'v1'));

  it.each([
    ['a "ccv3" chunk after a "chara" chunk wins', [cardText('chara', v2Json), cardText('ccv3', v3Json)], v3Json, 'v3'],
    ['two "chara" chunks: the first is read', [cardText('chara', v1Json), cardText('chara', v2Json)], v1Json, 'v1'],
    ['a V3 JSON in a "chara" chunk is v3', [cardText('chara', v3Json)], v3Json, 'v3'],
    ['one alternate greeting without spec is v1x', [cardText('chara', '{"name":"a","alternate_greetings":["x"]}')], '{"name":"a","alternate_greetings":["x"]}', 'v1x'],
    ['spec chara_card_v2 is v2', [cardText('chara', v2Json)], v2Json, 'v2'],
    ['a V2 JSON in a "ccv3" chunk is v3', [cardText('ccv3', v2Json)], v2Json, 'v3'],
    ['a bad text chunk after the first "ccv3" chunk is not looked at', [cardText('ccv3', v3Json), encodeTextChunk('a', 'b')], v3Json, 'v3'],
    ['other keywords and case variants are no card chunks', [cardText('Chara', v2Json), cardText('chara ', v2Json), cardText('chara', v1Json)], v1Json, 'v1'],
    ['white space and missing padding in the base64 are accepted', [encodeTextChunk('chara', ' ' + encodeBase64(utf8.encode('"x"')).replace(/=+$/, '') + '\r\n')], '"x"', 'v1'],
    ['a text value is returned as found', [cardText('chara', '"just text"')], '"just text"', 'v1'],
    ['null from a "ccv3" chunk is returned', [cardText('ccv3', 'null')], 'null', 'v3'],
  ])('%s', async (_what, chunks, json, version) => {
    const found = await readCardFromPng(portraitWith(...chunks));
    expect(found).toEqual({ card: parseJson(json), detectedVersion: version });
    expect(errorSpy).not.toHaveBeenCalled();
  });

  const bad2ndNul: PngChunk = { name: 'tEXt', data: utf8.encode('Comment\0one\0two') };
  it.each([
    ['a second NUL in a text chunk after the card', [cardText('chara', v2Json), bad2ndNul]],
    ['a second NUL in a text chunk before the card', [bad2ndNul, cardText('chara', v2Json)]],
    ['a second NUL before a "ccv3" chunk', [bad2ndNul, cardText('ccv3', v3Json)]],
    ['invalid base64 in "ccv3" despite a good "chara"', [cardText('chara', v2Json), encodeTextChunk('ccv3', 'not*base64')]],
    ['a stray base64 character', [encodeTextChunk('chara', 'eyJ9A')]],
    ['invalid UTF-8', [encodeTextChunk('chara', encodeBase64(Uint8Array.from([0x7b, 0xff, 0x7d])))]],
    ['a byte-order mark before the JSON', [cardText('chara', '\ufeff{"name":"a"}')]],
    ['text that is not JSON', [cardText('chara', '{"name":')]],
    ['two JSON values', [cardText('chara', '{} {}')]],
    ['null in a "chara" chunk', [cardText('chara', 'null')]],
    ['a "chara" chunk with no text', [{ name: 'tEXt', data: utf8.encode('chara') }]],
  ])('gives nothing for %s and logs the error', async (_what, chunks) => {
    expect(await readCardFromPng(portraitWith(...chunks))).toBeUndefined();
    expect(errorSpy).toHaveBeenCalledTimes(1);
    expect(errorSpy.mock.calls[0][0]).toBe('Error extracting card from PNG:');
    expect(errorSpy.mock.calls[0][1]).toBeInstanceOf(Error);
  });

  const b64 = (json: string) => encodeBase64(utf8.encode(json));
  it.each([
    ['a portrait without card chunks', portraitWith(encodeTextChunk('Comment', 'chara'))],
    [
      'keywords that are prefixes of "chara" and "ccv3"',
      portraitWith(
        cardText('char', '{"name":"a"}'),
        cardText('c', '{"name":"a"}'),
        cardText('ccv', '{"name":"a"}'),
        { name: 'tEXt', data: utf8.encode('\0' + b64('{"name":"a"}')) },
        { name: 'tEXt', data: utf8.encode(b64('{"name":"a"}').slice(0, 0)) },
      ),
    ],
    ['keywords that extend "chara" and "ccv3"', portraitWith(cardText('charac', '{}'), cardText('ccv3x', '{}'), cardText('characters', '{}'))],
    ['an iTXt chunk with keyword "chara"', portraitWith({ name: 'iTXt', data: utf8.encode('chara\0\0\0\0\0' + encodeBase64(utf8.encode('{}'))) })],
    ['a zTXt chunk with keyword "ccv3"', portraitWith({ name: 'zTXt', data: utf8.encode('ccv3\0\0xyz') })],
  ])('gives nothing, silently, for %s', async (_what, blob) => {
    expect(await readCardFromPng(blob)).toBeUndefined();
    expect(errorSpy).not.toHaveBeenCalled();
  });

  it.each([
    ['a JPEG', new Uint8Array([0xff, 0xd8, 0xff, 0xe0, 0, 16, 74, 70, 73, 70]), 'Invalid .png file header'],
    ['an empty file', new Uint8Array(0), 'Invalid .png file header'],
    ['a damaged CRC', damagedCrc(), 'CRC values for IDAT header do not match, PNG file is likely corrupted'],
  ])('gives nothing for %s and logs the chunk error', async (_what, bytes, message) => {
    expect(await readCardFromPng(pngBlob(bytes))).toBeUndefined();
    expect(errorSpy).toHaveBeenCalledWith('Error extracting card from PNG:', new Error(message));
  });

  it('passes on a failure to read the file', async () => {
    const broken = { arrayBuffer: () => Promise.reject(new Error('gone')) } as unknown as Blob;
    await expect(readCardFromPng(broken)).rejects.toThrow('gone');
  });
});

function damagedCrc(): Uint8Array {
  const file = testPng({ beforeIend: [cardText('chara', '{}')] });
  const chunks = readPngChunks(file);
  // Flip one bit of the IDAT data; its stored CRC no longer matches.
  const offset = 8 + (12 + chunks[0].data.length) + 8 + 3;
  file[offset] ^= 1;
  return file;
}

describe('writeCardToPng', () => {
  it('keeps one card chunk, directly before IEND, and every other chunk byte for byte', async () => {
    const comment = encodeTextChunk('Comment', 'made by hand');
    const itxt: PngChunk = { name: 'iTXt', data: utf8.encode('chara\0\0\0\0\0e30=') };
    const badText: PngChunk = { name: 'tEXt', data: utf8.encode('chara\0x\0y') };
    const portrait = testPng({
      afterIhdr: [cardText('chara', '{}'), comment],
      beforeIend: [cardText('ccv3', '{}'), itxt, cardText('chara', '{"a":1}'), badText],
    });
    const written = await readBlobBytes(await writeCardToPng(pngBlob(portrait), FULL_CARDS.v2, 'v2'));
    const before = readPngChunks(portrait);
    const after = readPngChunks(written);
    const cardChunk = makeCardChunk(FULL_CARDS.v2, 'v2');
    // Old card chunks go, and so does the text chunk with a second NUL.
    const expected = [before[0], comment, before[3], itxt, cardChunk, before.at(-1)!];
    expect(after.map((c) => c.name)).toEqual(['IHDR', 'tEXt', 'IDAT', 'iTXt', 'tEXt', 'IEND']);
    const plain = (chunks: PngChunk[]) => chunks.map((c) => [c.name, Array.from(c.data)]);
    expect(plain(after)).toEqual(plain(expected));
    expect(decodeTextChunk(after[4].data).keyword).toBe('chara');
    // Byte for byte what joining that chunk list with fresh CRCs gives, from the blob or the bytes.
    expect(written).toEqual(writePngChunks(expected));
    expect(writeCardToPngBytes(portrait, FULL_CARDS.v2, 'v2')).toEqual(written);
  });

  const nul2 = (keyword: string): PngChunk => ({ name: 'tEXt', data: utf8.encode(`${keyword}\0one\0two`) });
  it.each([
    ['case variants of the card keywords', [cardText('Chara', '{}'), cardText('CCV3', '{}'), cardText('cHaRa', '{}'), cardText('cCv3', '{}')], []],
    ['text chunks with a second NUL', [nul2('Comment'), nul2('chara'), { name: 'tEXt', data: utf8.encode('\0\0') }], []],
    [
      'keywords that only start or end like the card keywords',
      [cardText('char', '{}'), cardText('ccv', '{}'), cardText('charac', '{}'), cardText('ccv33', '{}'), cardText('xchara', '{}'), cardText('chara ', '{}')],
      ['char', 'ccv', 'charac', 'ccv33', 'xchara', 'chara '],
    ],
    [
      'text chunks without NUL or with an empty keyword',
      [{ name: 'tEXt', data: utf8.encode('Chara') }, { name: 'tEXt', data: utf8.encode('\0text') }, { name: 'tEXt', data: utf8.encode('Software') }],
      ['', 'Software'],
    ],
  ])('drops or keeps %s when writing', async (_what, chunks, keptKeywords) => {
    const written = await readBlobBytes(await writeCardToPng(portraitWith(...(chunks as PngChunk[])), FULL_CARDS.v1, 'v1'));
    expect(textChunks(written).map((t) => t.keyword)).toEqual([...keptKeywords, 'chara']);
    // What we wrote reads back as our card, by us and by readers that decode every text chunk.
    expect((await readCardFromPng(pngBlob(written)))?.card).toEqual(parseJson(stringifyJson(toLayout(FULL_CARDS.v1, 'v1'))));
    expect(errorSpy).not.toHaveBeenCalled();
  });

  it('writes a V3 card as "ccv3" and no "chara" chunk', async () => {
    const portrait = portraitWith(cardText('chara', '{}'), cardText('ccv3', '{}'));
    const written = await readBlobBytes(await writeCardToPng(portrait, FULL_CARDS.v3, 'v3'));
    expect(textChunks(written).map((t) => t.keyword)).toEqual(['ccv3']);
  });

  it('drops the bytes after IEND', async () => {
    const portrait = testPng();
    const withTail = new Uint8Array(portrait.length + 5);
    withTail.set(portrait);
    withTail.set([1, 2, 3, 4, 5], portrait.length);
    const written = await readBlobBytes(await writeCardToPng(pngBlob(withTail), createEmptyCard(), 'v1'));
    const chunks = readPngChunks(portrait);
    chunks.splice(chunks.length - 1, 0, makeCardChunk(createEmptyCard(), 'v1'));
    expect(written).toEqual(writePngChunks(chunks));
  });

  it.each([
    ['a damaged CRC', damagedCrc(), 'CRC values for IDAT header do not match, PNG file is likely corrupted'],
    ['a file that is no PNG', utf8.encode('GIF89a'), 'Invalid .png file header'],
    ['a missing IHDR', writePngChunks([{ name: 'IEND', data: new Uint8Array(0) }]), 'IHDR header missing'],
  ])('fails with the chunk error for %s', async (_what, bytes, message) => {
    await expect(writeCardToPng(pngBlob(bytes), createEmptyCard(), 'v2')).rejects.toThrow(new Error(message));
  });
});

describe('pngcheck', () => {
  it('accepts every written card PNG', async () => {
    const dir = mkdtempSync(join(tmpdir(), 'quorvel-pngcheck-'));
    try {
      const big: CardRecord = { ...FULL_CARDS.v3, description: 'Long — 長い 🌸 text. '.repeat(20_000) };
      const cases: [string, CardRecord, CardLayout][] = [
        ...LAYOUTS.map((l): [string, CardRecord, CardLayout] => [l, FULL_CARDS[l], l]),
        ['big', big, 'v3'],
      ];
      for (const [name, card, layout] of cases) {
        const file = join(dir, `${name}.png`);
        const portrait = portraitWith(cardText('chara', '{}'), encodeTextChunk('Comment', 'kept'));
        writeFileSync(file, await readBlobBytes(await writeCardToPng(portrait, card, layout)));
        // pngcheck exits non-zero on any error; -q prints nothing for a good file.
        expect(execFileSync('pngcheck', ['-q', file], { encoding: 'utf8' })).toBe('');
      }
      // And it does notice a damaged file, so the check above means something.
      const bad = join(dir, 'bad.png');
      writeFileSync(bad, damagedCrc());
      expect(() => execFileSync('pngcheck', ['-q', bad], { stdio: 'pipe' })).toThrow();
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
});
