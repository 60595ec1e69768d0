import { afterEach, describe, expect, it, vi } from 'vitest';
import { readBlobBytes } from '../cardfiles/blobBytes';
import {
  EMPTY_BIO_EXPORT_ALERT,
  NOT_JSON_ALERT,
  NO_BIO_ALERT,
  REPLACE_BIO_QUESTION,
  bioJsonText,
  decodeTextFile,
  exportBioJson,
  importBioJson,
  readBioJson,
} from './bioJson';

afterEach(() => vi.restoreAllMocks());

const utf8 = (text: string): Uint8Array => new TextEncoder().encode(text);

function utf16(text: string, bigEndian: boolean): Uint8Array {
  const bytes = new Uint8Array(2 + text.length * 2);
  const view = new DataView(bytes.buffer);
  view.setUint16(0, 0xfeff, !bigEndian);
  for (let i = 0; i < text.length; i++) view.setUint16(2 + i * 2, text.charCodeAt(i), !bigEndian);
  return bytes;
}

describe('bioJsonText', () => {
  it('writes the four members in order, two-space indented, no final line feed', () => {
    expect(bioJsonText('<p>“x”</p>\n', new Date(Date.UTC(2026, 0, 2, 3, 4, 5, 6)))).toBe(
      '{\n  "format": "quorvel-bio",\n  "version": 1,\n  "exportedAt": "2026-01-02T03:04:05.006Z",\n  "bio": "<p>“x”</p>\\n"\n}',
    );
  });
});

describe('readBioJson', () => {
  it.each([
    ['both bio and html: bio', '{"html":"h","bio":"b"}', { bio: 'b' }],
    ['only html', '{"html":"h"}', { bio: 'h' }],
    ['bio a number, html a text', '{"bio":5,"html":"h"}', { bio: 'h' }],
    ['another format and version', '{"format":"other","version":9,"bio":""}', { bio: '' }],
    ['null', 'null', { alert: NO_BIO_ALERT }],
    ['a number', '12', { alert: NO_BIO_ALERT }],
    ['a list', '[{"bio":"b"}]', { alert: NO_BIO_ALERT }],
    ['an object without either', '{"bio":null,"html":[]}', { alert: NO_BIO_ALERT }],
    ['plain text', 'hello', { alert: NOT_JSON_ALERT }],
  ])('%s', (_name, text, reading) => {
    expect(readBioJson(text)).toEqual(reading);
  });
});

describe('decodeTextFile', () => {
  it.each([
    ['UTF-8', utf8('{"bio":"é"}'), '{"bio":"é"}'],
    ['UTF-8 with its byte-order mark', utf8('\ufeff{"bio":"é"}'), '{"bio":"é"}'],
    ['UTF-16 LE with its byte-order mark', utf16('{"bio":"é"}', false), '{"bio":"é"}'],
    ['UTF-16 BE with its byte-order mark', utf16('{"bio":"é"}', true), '{"bio":"é"}'],
    ['malformed UTF-8', new Uint8Array([0x22, 0xff, 0x22]), '"\ufffd"'],
  ])('%s', (_name, bytes, text) => {
    expect(decodeTextFile(bytes)).toBe(text);
  });
});

describe('importBioJson', () => {
  function run(fileText: string | Uint8Array, current: string, answer = true) {
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => undefined);
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(answer);
    const onBio = vi.fn();
    const done = importBioJson(new Blob([fileText as BlobPart]), current, onBio);
    return { alert, confirm, onBio, done };
  }

  it.each([
    ['an empty bio is replaced without a question', '', true, false, 'new'],
    ['a bio of one space asks first; yes replaces it', ' ', true, true, 'new'],
    ['a bio asks first; no keeps it', '<p>old</p>', false, true, null],
  ])('%s', async (_name, current, answer, asked, result) => {
    const { confirm, onBio, alert, done } = run('{"bio":"new"}', current, answer);
    await done;
    expect(confirm).toHaveBeenCalledTimes(asked ? 1 : 0);
    if (asked) expect(confirm).toHaveBeenCalledWith(REPLACE_BIO_QUESTION);
    expect(onBio.mock.calls).toEqual(result === null ? [] : [[result]]);
    expect(alert).not.toHaveBeenCalled();
  });

  it.each([
    ['plain text', 'not json', NOT_JSON_ALERT],
    ['no bio', '{"name":"x"}', NO_BIO_ALERT],
  ])('alerts for %s and changes nothing', async (_name, text, message) => {
    const { alert, confirm, onBio, done } = run(text, '<p>old</p>');
    await done;
    expect(alert).toHaveBeenCalledWith(message);
    expect(confirm).not.toHaveBeenCalled();
    expect(onBio).not.toHaveBeenCalled();
  });

  it('reads a UTF-16 file', async () => {
    const { onBio, done } = run(utf16('{"html":"<b>ü</b>"}', false), '');
    await done;
    expect(onBio).toHaveBeenCalledWith('<b>ü</b>');
  });

  it('says nothing and changes nothing for a file that cannot be read', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => undefined);
    const onBio = vi.fn();
    const unreadable = { arrayBuffer: () => Promise.reject(new DOMException('gone', 'NotReadableError')) } as Blob;
    await importBioJson(unreadable, '', onBio);
    expect(alert).not.toHaveBeenCalled();
    expect(onBio).not.toHaveBeenCalled();
  });
});

describe('exportBioJson', () => {
  it('offers the bio as "bio-export.json" of type application/json, then releases the URL', async () => {
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => undefined);
    const blobs: Blob[] = [];
    vi.spyOn(URL, 'createObjectURL').mockImplementation((blob) => {
      blobs.push(blob as Blob);
      return 'blob:bio';
    });
    const revoke = vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => undefined);
    const clicked: { href: string; download: string }[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push({ href: this.href, download: this.download });
    });
    exportBioJson(' <p>x</p>\n');
    expect(clicked).toEqual([{ href: 'blob:bio', download: 'bio-export.json' }]);
    expect(revoke).toHaveBeenCalledWith('blob:bio');
    expect(blobs.map((blob) => blob.type)).toEqual(['application/json']);
    const file = JSON.parse(new TextDecoder().decode(await readBlobBytes(blobs[0])));
    expect(file).toEqual({ format: 'quorvel-bio', version: 1, exportedAt: expect.stringMatching(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/), bio: ' <p>x</p>\n' });
    expect(Object.keys(file)).toEqual(['format', 'version', 'exportedAt', 'bio']);
    expect(alert).not.toHaveBeenCalled();
  });

  it.each(['', '   \n\t\u00a0'])('alerts and writes no file for the blank bio %j', (bio) => {
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => undefined);
    const click = vi.spyOn(HTMLAnchorElement.prototype, 'click');
    exportBioJson(bio);
    expect(alert).toHaveBeenCalledWith(EMPTY_BIO_EXPORT_ALERT);
    expect(click).not.toHaveBeenCalled();
  });
});
