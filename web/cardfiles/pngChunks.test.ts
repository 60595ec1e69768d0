import { describe, expect, it } from 'vitest';
import {
  chunkTypeName,
  decodeTextChunk,
  PngChunkWalker,
  TYPE_TEXT,
  encodeTextChunk,
  latin1Decode,
  readPngChunks,
  writePngChunks,
  type PngChunk,
} from './pngChunks';
import { crc32 } from './crc32';
import { testPng, testPngChunks } from './testPng';

const SIG = [137, 80, 78, 71, 13, 10, 26, 10];
const bytes = (...parts: (number[] | Uint8Array)[]): Uint8Array => {
  const out: number[] = [];
  for (const p of parts) out.push(...p);
  return Uint8Array.from(out);
};
const u32 = (v: number): number[] => [(v >>> 24) & 0xff, (v >>> 16) & 0xff, (v >>> 8) & 0xff, v & 0xff];
const ascii = (s: string): number[] => Array.from(s, (c) => c.charCodeAt(0));
/** One raw chunk; `crc` overrides the correct CRC. */
const rawChunk = (name: string, data: number[], crc?: number): number[] => [
  ...u32(data.length),
  ...ascii(name),
  ...data,
  ...u32(crc ?? crc32(Uint8Array.from([...ascii(name), ...data]))),
];
const IHDR = rawChunk('IHDR', [0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0]);
const IEND = rawChunk('IEND', []);

describe('readPngChunks', () => {
  it('splits a PNG into chunks in file order, IEND last with empty data', () => {
    const file = bytes(SIG, IHDR, rawChunk('tEXt', ascii('a\0b')), rawChunk('IDAT', [1, 2, 3]), IEND);
    const chunks = readPngChunks(file);
    expect(chunks.map((c) => c.name)).toEqual(['IHDR', 'tEXt', 'IDAT', 'IEND']);
    expect(Array.from(chunks[2].data)).toEqual([1, 2, 3]);
    expect(chunks[3].data.length).toBe(0);
    // Data are views into the file, not copies.
    expect(chunks[2].data.buffer).toBe(file.buffer);
  });

  it.each([
    ['an empty file', [], 'Invalid .png file header'],
    ['a short file', SIG.slice(0, 3), 'Invalid .png file header'],
    ['a wrong first byte', [0x88, ...SIG.slice(1)], 'Invalid .png file header'],
    ['a wrong byte 1', [137, 81, ...SIG.slice(2)], 'Invalid .png file header'],
    [
      'a converted carriage return',
      [137, 80, 78, 71, 10, 26, 10, 0],
      'Invalid .png file header: possibly caused by DOS-Unix line ending conversion?',
    ],
    [
      'a changed line feed at byte 5',
      [137, 80, 78, 71, 13, 13, 26, 10],
      'Invalid .png file header: possibly caused by DOS-Unix line ending conversion?',
    ],
    ['a changed byte 6', [137, 80, 78, 71, 13, 10, 27, 10], 'Invalid .png file header'],
    [
      'a changed line feed at byte 7',
      [137, 80, 78, 71, 13, 10, 26, 13],
      'Invalid .png file header: possibly caused by DOS-Unix line ending conversion?',
    ],
  ])('rejects %s', (_what, file, message) => {
    expect(() => readPngChunks(Uint8Array.from(file))).toThrow(new Error(message));
  });

  it.each([
    ['a first chunk other than IHDR', bytes(SIG, rawChunk('IDAT', [1]), IEND), 'IHDR header missing'],
    ['IEND first', bytes(SIG, IEND), 'IHDR header missing'],
    [
      'a damaged CRC',
      bytes(SIG, IHDR, rawChunk('IDAT', [1, 2], 0x12345678), IEND),
      'CRC values for IDAT header do not match, PNG file is likely corrupted',
    ],
    ['no IEND', bytes(SIG, IHDR), '.png file ended prematurely: no IEND header was found'],
    ['only the signature', bytes(SIG), '.png file ended prematurely: no IEND header was found'],
  ])('rejects %s', (_what, file, message) => {
    expect(() => readPngChunks(file)).toThrow(new Error(message));
  });

  it('rejects every truncation of a chunk, and a length near 2^32, without allocating it', () => {
    const full = bytes(SIG, IHDR, rawChunk('IDAT', [1, 2, 3, 4]), IEND);
    const chunkEnds = [8 + IHDR.length, 8 + IHDR.length + 16]; // a cut there leaves whole chunks
    for (let cut = 9; cut < full.length - IEND.length + 8; cut++) {
      const message = chunkEnds.includes(cut)
        ? '.png file ended prematurely: no IEND header was found'
        : '.png file ended prematurely: a chunk is cut short';
      expect(() => readPngChunks(full.subarray(0, cut)), `cut at ${cut}`).toThrow(new Error(message));
    }
    const huge = bytes(SIG, IHDR, [...u32(0xfffffff0), ...ascii('IDAT'), 1, 2, 3, 4, 5, 6, 7, 8], IEND);
    expect(() => readPngChunks(huge)).toThrow(new Error('.png file ended prematurely: a chunk is cut short'));
    const exact = bytes(SIG, IHDR, [...u32(0xffffffff), ...ascii('IDAT')]);
    expect(() => readPngChunks(exact)).toThrow(new Error('.png file ended prematurely: a chunk is cut short'));
    // The data fits but its CRC does not.
    const noCrc = bytes(SIG, IHDR, [...u32(4), ...ascii('IDAT'), 1, 2, 3, 4, 0, 0, 0]);
    expect(() => readPngChunks(noCrc)).toThrow(new Error('.png file ended prematurely: a chunk is cut short'));
  });

  it('needs only the length and type of IEND and ignores what follows it', () => {
    const file = bytes(SIG, IHDR, [0, 0, 0, 99, ...ascii('IEND')], [1, 2, 3]);
    const chunks = readPngChunks(file);
    expect(chunks.map((c) => c.name)).toEqual(['IHDR', 'IEND']);
    expect(writePngChunks(chunks)).toEqual(bytes(SIG, IHDR, IEND));
  });

  it('checks nothing else: unknown chunk types and any order after IHDR pass', () => {
    const file = bytes(SIG, IHDR, rawChunk('zzZZ', [9]), rawChunk('IHDR', []), IEND);
    expect(readPngChunks(file).map((c) => c.name)).toEqual(['IHDR', 'zzZZ', 'IHDR', 'IEND']);
  });
});

describe('PngChunkWalker', () => {
  type Visit = [string, number, number, number[] | undefined];
  /** The walk's visits, or its error, with the file pushed in pieces of `size` bytes. */
  function walk(file: Uint8Array, size: number, piecesStay = false): Visit[] | string {
    const visits: Visit[] = [];
    const walker = new PngChunkWalker(
      file.length,
      (type, start, end, data) => visits.push([chunkTypeName(type), start, end, data && Array.from(data)]),
      (type) => type === TYPE_TEXT || chunkTypeName(type) === 'IEND',
      piecesStay,
    );
    try {
      for (let at = 0; at < file.length && !walker.done; at += size) walker.push(file.subarray(at, at + size));
      walker.finish();
    } catch (error) {
      return (error as Error).message;
    }
    return visits;
  }

  const good = bytes(SIG, IHDR, rawChunk('tEXt', ascii('a\0b')), rawChunk('IDAT', [1, 2, 3]), rawChunk('tEXt', []), IEND, [7, 7]);
  const damaged = (at: number, to: number) => {
    const file = good.slice();
    file[at] = to;
    return file;
  };
  it.each([
    ['a good file with bytes after IEND', good],
    ['a damaged text CRC', damaged(8 + IHDR.length + 12, 0)],
    ['a damaged signature', damaged(5, 13)],
    ['a first chunk other than IHDR', damaged(12, 0x4a)],
    ['a cut in a chunk', good.slice(0, 40)],
    ['no IEND', good.slice(0, 8 + IHDR.length)],
    ['a short signature', good.slice(0, 5)],
  ])('gives the same visits or error whatever the pieces, for %s', (_what, file) => {
    const whole = walk(file, file.length || 1, true);
    for (let size = 1; size <= file.length; size++) expect(walk(file, size), `pieces of ${size}`).toEqual(whole);
    // Text data is handed over: a copy, or with pieces that stay, a view of the one piece.
    if (typeof whole !== 'string') expect(whole[1]).toEqual(['tEXt', 41, 44, ascii('a\0b')]);
  });

  it('notices a file that gives more or fewer bytes than its size', () => {
    const visit = () => undefined;
    const longer = new PngChunkWalker(good.length - 1, visit);
    expect(() => longer.push(good)).toThrow(new Error('The file changed while it was read'));
    const shorter = new PngChunkWalker(good.length + 1, visit);
    shorter.push(good.subarray(0, 20));
    expect(() => shorter.finish()).toThrow(new Error('The file changed while it was read'));
  });
});

describe('writePngChunks', () => {
  it('writes the signature, then each chunk with a fresh CRC, IEND with length 0', () => {
    const chunks: PngChunk[] = [
      { name: 'IHDR', data: Uint8Array.from([0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0]) },
      { name: 'tEXt', data: Uint8Array.from(ascii('a\0b')) },
      { name: 'IEND', data: Uint8Array.from([1, 2, 3]) },
    ];
    expect(writePngChunks(chunks)).toEqual(bytes(SIG, IHDR, rawChunk('tEXt', ascii('a\0b')), IEND));
  });

  it('reproduces a file byte for byte after reading it', () => {
    const file = testPng({ beforeIend: [encodeTextChunk('Comment', 'hello')] });
    expect(writePngChunks(readPngChunks(file))).toEqual(file);
  });

  it('round-trips chunks', () => {
    const chunks = testPngChunks();
    expect(readPngChunks(writePngChunks(chunks))).toEqual(chunks);
  });
});

describe('tEXt chunks', () => {
  it.each([
    [ascii('chara\0abc'), 'chara', 'abc'],
    [ascii('chara\0'), 'chara', ''],
    [ascii('chara'), 'chara', ''], // no NUL: all keyword
    [ascii('\0text'), '', 'text'],
    [[0x43, 0xe9, 0, 0x80, 0x9f, 0xff], 'C\u00e9', '\u0080\u009f\u00ff'], // Latin-1, byte for byte
  ])('decodes %j', (data, keyword, text) => {
    expect(decodeTextChunk(Uint8Array.from(data))).toEqual({ keyword, text });
  });

  it('rejects a second NUL', () => {
    expect(() => decodeTextChunk(Uint8Array.from(ascii('chara\0ab\0c')))).toThrow(
      new Error('Invalid NULL character found. 0x00 character is not permitted in tEXt content'),
    );
  });

  it('encodes keyword, NUL and text', () => {
    const chunk = encodeTextChunk('Title', 'Caf\u00e9');
    expect(chunk.name).toBe('tEXt');
    expect(Array.from(chunk.data)).toEqual([...ascii('Title'), 0, ...ascii('Caf'), 0xe9]);
    expect(decodeTextChunk(chunk.data)).toEqual({ keyword: 'Title', text: 'Caf\u00e9' });
  });

  it.each([
    ['', 'text', 'an empty keyword'],
    ['key', '', 'an empty text'],
    ['k'.repeat(80), 'text', 'a keyword of 80 characters'],
    ['key\0word', 'text', 'a NUL in the keyword'],
    ['key', 'te\0xt', 'a NUL in the text'],
    ['key', 'caf\u0113', 'a character above U+00FF in the text'],
    ['\u2014', 'text', 'a character above U+00FF in the keyword'],
  ])('refuses %j / %j (%s)', (keyword, text) => {
    expect(() => encodeTextChunk(keyword, text)).toThrow();
  });

  it('accepts a keyword of 79 characters', () => {
    expect(() => encodeTextChunk('k'.repeat(79), 'text')).not.toThrow();
  });

  it('decodes long Latin-1 text across slice boundaries', () => {
    const data = Uint8Array.from({ length: 50_000 }, (_, i) => (i % 255) + 1);
    const text = latin1Decode(data);
    expect(text.length).toBe(data.length);
    for (let i = 0; i < data.length; i += 997) expect(text.charCodeAt(i)).toBe(data[i]);
  });
});
