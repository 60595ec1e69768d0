// Interoperability with a real peer: the generic PNG chunk packages that other card tools build
// on (png-chunks-extract, png-chunks-encode, png-chunk-text), driven the way such a tool writes and
// reads a card: base64 of the card's JSON in a tEXt chunk "chara" (and "ccv3" for V3), found on
// reading by keyword without regard to case, every text chunk decoded on the way.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import extract from 'png-chunks-extract';
import encode from 'png-chunks-encode';
import * as text from 'png-chunk-text';
import { createEmptyCard, type CardLayout, type CardRecord } from '../model/card';
import { normalizeImportedCard, toLayout } from '../model/layouts';
import { parseJson, stringifyJson } from '../model/json';
import { readBlobBytes } from './blobBytes';
import { readCardFromPng, writeCardToPng } from './pngCard';
import { encodeTextChunk } from './pngChunks';
import { testPng } from './testPng';

const base64 = (json: string): string => Buffer.from(json, 'utf8').toString('base64');
const unbase64 = (b64: string): string => Buffer.from(b64, 'base64').toString('utf8');

/** A V3 card as a peer writes it, every member filled, non-ASCII included. */
const PEER_V3 = {
  spec: 'chara_card_v3',
  spec_version: '3.0',
  data: {
    name: 'Zoë — 夜桜 🌸',
    description: 'Tall, "quiet", fond of rain.\nLikes tea.',
    personality: 'kind; curious',
    scenario: 'A café at night',
    first_mes: 'Hello, {{user}}!',
    mes_example: '<START>\n{{char}}: Hi.',
    creator_notes: 'Made with care ✍️',
    system_prompt: 'Stay in character.',
    post_history_instructions: 'Be brief.',
    alternate_greetings: ['Hi!', 'もしもし'],
    tags: ['fantasy', 'slice of life'],
    creator: 'Ünal',
    character_version: '2.1',
    extensions: { talkativeness: '0.5', depth_prompt: { depth: 4, prompt: 'x', role: 'system' } },
    character_book: {
      name: 'Lore',
      extensions: {},
      entries: [{ keys: ['tea'], content: 'She brews oolong.', extensions: {}, enabled: true, insertion_order: 0, id: 1 }],
    },
    group_only_greetings: ['Hello, all'],
    assets: [{ type: 'icon', uri: 'ccdefault:', name: 'main', ext: 'png' }],
    nickname: 'Zo',
    creator_notes_multilingual: { ja: 'メモ' },
    source: ['https://example.com/zoe'],
    creation_date: 1700000000,
    modification_date: 1700000500,
  },
};
const { group_only_greetings, assets, nickname, creator_notes_multilingual, source, creation_date, modification_date, ...v2Data } =
  PEER_V3.data;
const PEER_V2 = { spec: 'chara_card_v2', spec_version: '2.0', data: v2Data };
const PEER_V1 = {
  name: v2Data.name,
  description: v2Data.description,
  personality: v2Data.personality,
  scenario: v2Data.scenario,
  first_mes: v2Data.first_mes,
  mes_example: v2Data.mes_example,
};

/** A PNG that the peer writes: the portrait's chunks, old text chunks dropped, the cards before IEND. */
function peerWrites(cards: [string, object][]): Uint8Array {
  const chunks = extract(testPng({ afterIhdr: [encodeTextChunk('Comment', 'portrait')] })).filter((c) => c.name !== 'tEXt');
  const added = cards.map(([keyword, card]) => text.encode(keyword, base64(JSON.stringify(card))));
  chunks.splice(chunks.length - 1, 0, ...added);
  return encode(chunks);
}

/** What the peer reads from a PNG: "ccv3" first, then "chara", keywords compared without case. */
function peerReads(png: Uint8Array): unknown {
  const texts = extract(png)
    .filter((c) => c.name === 'tEXt')
    .map((c) => text.decode(c.data));
  const found = texts.find((t) => t.keyword.toLowerCase() === 'ccv3') ?? texts.find((t) => t.keyword.toLowerCase() === 'chara');
  return found && JSON.parse(unbase64(found.text));
}

let errorSpy: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  errorSpy = vi.spyOn(console, 'error').mockImplementation(() => undefined);
});
afterEach(() => errorSpy.mockRestore());

describe('a card written by the peer', () => {
  it.each<[string, [string, object][], CardLayout, object]>([
    ['V1 in "chara"', [['chara', PEER_V1]], 'v1', PEER_V1],
    ['V2 in "chara"', [['chara', PEER_V2]], 'v2', PEER_V2],
    ['V3 in "ccv3" beside its V2 in "chara"', [['chara', PEER_V2], ['ccv3', PEER_V3]], 'v3', PEER_V3],
  ])('imports with every member: %s', async (_what, cards, layout, card) => {
    const found = await readCardFromPng(new Blob([peerWrites(cards) as BlobPart], { type: 'image/png' }));
    expect(found?.detectedVersion).toBe(layout);
    const record = normalizeImportedCard(found!.card);
    // Written out again in its layout, the record gives the peer's card, member for member.
    expect(JSON.parse(stringifyJson(toLayout(record, layout)))).toEqual(card);
    expect(stringifyJson(toLayout(record, layout))).toBe(JSON.stringify(card));
    expect(errorSpy).not.toHaveBeenCalled();
  });
});

describe('a PNG we export', () => {
  const card: CardRecord = normalizeImportedCard(parseJson(JSON.stringify(PEER_V3)));

  it.each<CardLayout>(['v1', 'v1x', 'v2', 'v3'])('is read back by the peer to the same JSON (%s)', async (layout) => {
    const portrait = new Blob([testPng() as BlobPart], { type: 'image/png' });
    const written = await readBlobBytes(await writeCardToPng(portrait, card, layout));
    expect(peerReads(written)).toEqual(JSON.parse(stringifyJson(toLayout(card, layout))));
    // The peer finds exactly one card chunk, under the layout's keyword.
    const keywords = extract(written)
      .filter((c) => c.name === 'tEXt')
      .map((c) => text.decode(c.data).keyword);
    expect(keywords).toEqual([layout === 'v3' ? 'ccv3' : 'chara']);
  });

  it('is read by the peer as our card even when the portrait held a stale "Chara" or a text chunk with a second NUL', async () => {
    const stale = text.encode('Chara', base64(JSON.stringify({ name: 'Stale' })));
    const broken = { name: 'tEXt', data: new TextEncoder().encode('Comment\0one\0two') };
    const portrait = testPng({ afterIhdr: [stale, broken, text.encode('CCV3', base64('{"spec":"chara_card_v3","data":{}}'))] });
    // The peer cannot read the portrait as it is.
    expect(() => peerReads(portrait)).toThrow('Invalid NULL character found');
    const written = await readBlobBytes(await writeCardToPng(new Blob([portrait as BlobPart]), createEmptyCard(), 'v2'));
    expect(peerReads(written)).toEqual(JSON.parse(stringifyJson(toLayout(createEmptyCard(), 'v2'))));
  });
});
