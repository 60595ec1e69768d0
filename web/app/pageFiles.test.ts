import { describe, expect, it } from 'vitest';
import { dataUrlToBlob, staticFileUrl } from './pageFiles';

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
