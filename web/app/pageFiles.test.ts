import { describe, expect, it } from 'vitest';
import { dataUrlToBlob, staticFileUrl, storedPortrait } from './pageFiles';

// jsdom's Blob has no arrayBuffer(); its FileReader reads it.
function bytesOf(blob: Blob): Promise<number[]> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve([...new Uint8Array(reader.result as ArrayBuffer)]);
    reader.onerror = () => reject(reader.error);
    reader.readAsArrayBuffer(blob);
  });
}

describe('dataUrlToBlob', () => {
  it.each([
    ['data:;base64,AAAA', 'application/octet-stream', [0, 0, 0]],
    ['data:image/png;base64,iVBORw==', 'image/png', [0x89, 0x50, 0x4e, 0x47]],
    ['data:text/plain,SGk=', 'text/plain', [72, 105]],
    ['image/png;base64,SGk=', 'application/octet-stream', [72, 105]],
    ['data:image/gif;base64,SGk=,AAAA', 'image/gif', [72, 105]],
  ])('decodes %s', async (url, type, bytes) => {
    const blob = await dataUrlToBlob(url);
    expect(blob.type).toBe(type);
    expect(await bytesOf(blob)).toEqual(bytes);
  });

  it('fails on a payload that is not base64', async () => {
    await expect(dataUrlToBlob('data:image/png;base64,@@not base64@@')).rejects.toThrow();
  });
});

describe('staticFileUrl', () => {
  it.each(['icon.svg', 'jolly-roger.svg'])('addresses %s next to the start page', (name) => {
    expect(staticFileUrl(name)).toBe(`./${name}`);
  });
});

describe('storedPortrait', () => {
  const PNG_1X1 =
    'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';

  it('gives both forms of a PNG data URL', async () => {
    const portrait = await storedPortrait(PNG_1X1);
    expect(portrait?.dataUrl).toBe(PNG_1X1);
    expect(portrait?.blob.type).toBe('image/png');
    expect(portrait?.blob.size).toBe(70);
  });

  it.each([
    ['null', null],
    ['a number', 42],
    ['the empty text', ''],
    ['another image type', 'data:image/jpeg;base64,/9j/4AAQSkZJRgABAQ'],
    ['text that is not base64', 'data:image/png;base64,@@@@@@@@@@@@'],
    ['bytes of something else', 'data:image/png;base64,AAAAAAAAAAAAAAAA'],
    ['a cut signature', 'data:image/png;base64,iVBORw'],
    ['a PNG head over a broken payload', `${PNG_1X1.slice(0, 40)}@@`],
  ])('gives none for %s', async (_label, value) => {
    expect(await storedPortrait(value)).toBeNull();
  });
});
