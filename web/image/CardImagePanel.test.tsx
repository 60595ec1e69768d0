// The portrait panel's flows in jsdom: what it shows, the pick and drop steps with a fake
// confirmation, the placeholder and the crop button. Decoding, sizes and pixels are checked in
// Chromium (tests/browser/image-*.test.ts).
import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { writeCardToPngBytes } from '../cardfiles/pngCard';
import { testPng } from '../cardfiles/testPng';
import { createEmptyCard } from '../model/card';
import { CardImagePanel } from './CardImagePanel';
import { stubImageDecoder } from './testDecoder';

type LogEntry = readonly ['card', unknown, string] | readonly ['image', string, Blob];

const PNG_PLAIN = testPng({ width: 4, height: 6 });
const CARD = { ...createEmptyCard(), name: 'Mira', description: 'An elf' };
const PNG_WITH_CARD = writeCardToPngBytes(PNG_PLAIN, CARD, 'v2');
const QUESTION =
  'Character information detected\n\n' +
  "Would you like to import this image's information?\n\n" +
  'This action will replace all fields of this character.';
const PLACEHOLDER_BYTES = 'placeholder png';

const file = (bytes: BlobPart, name: string, type: string): File => new File([bytes], name, { type });

/** The bytes of a blob (jsdom's Blob has no arrayBuffer). */
function blobBytes(blob: Blob): Promise<Uint8Array> {
  return new Promise((resolve) => {
    const reader = new FileReader();
    reader.onload = () => resolve(new Uint8Array(reader.result as ArrayBuffer));
    reader.readAsArrayBuffer(blob);
  });
}

function dataUrlOf(bytes: Uint8Array | string): string {
  const binary = typeof bytes === 'string' ? bytes : String.fromCharCode(...bytes);
  return `data:image/png;base64,${btoa(binary)}`;
}

let confirm: ReturnType<typeof vi.fn<(message?: string) => boolean>>;

beforeEach(() => {
  confirm = vi.fn(() => true);
  vi.spyOn(window, 'confirm').mockImplementation(confirm);
  // A canvas that draws nothing and encodes to a fixed blob, for the placeholder portrait.
  const noop = () => undefined;
  const ctx = new Proxy({}, { get: (_t, key) => (key === 'createLinearGradient' ? () => ({ addColorStop: noop }) : noop) });
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockImplementation(() => ctx as CanvasRenderingContext2D);
  vi.spyOn(HTMLCanvasElement.prototype, 'toBlob').mockImplementation((cb) =>
    queueMicrotask(() => cb(new Blob([PLACEHOLDER_BYTES], { type: 'image/png' }))),
  );
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

/** Mounts the panel under a stand-in root that keeps the portrait and logs every report. */
function renderPanel(initial: string | null, withCardImport = true) {
  const log: LogEntry[] = [];
  let setExternal: (value: string | null) => void = () => undefined;
  function Host() {
    const [imageData, setImageData] = useState<string | null>(initial);
    setExternal = setImageData;
    return (
      <CardImagePanel
        imageData={imageData}
        onImageChange={(dataUrl, blob) => {
          log.push(['image', dataUrl, blob]);
          setImageData(dataUrl);
        }}
        onPngCardDetected={
          withCardImport
            ? (embedded) => log.push(['card', embedded.card, embedded.detectedVersion])
            : undefined
        }
      />
    );
  }
  const view = render(<Host />);
  return { log, view, setImageData: (value: string | null) => act(() => setExternal(value)) };
}

const input = (): HTMLInputElement => screen.getByTestId('card-image-input');
const preview = (): HTMLElement => screen.getByTestId('card-image-preview');
const pick = (f: File): void => {
  fireEvent.change(input(), { target: { files: [f] } });
};

describe('what the box shows', () => {
  it.each<[string, string | null, string | null, boolean]>([
    ['a PNG portrait', dataUrlOf(PNG_PLAIN), null, true],
    ['a JPEG data URL', 'data:image/jpeg;base64,/9j/4AAQ', 'Invalid image data', false],
    ['any other text', 'not an image', 'Invalid image data', false],
  ])('%s', async (_name, imageData, text, valid) => {
    const { log } = renderPanel(imageData);
    expect(screen.queryByAltText('Character card') !== null).toBe(valid);
    expect(screen.queryByTestId('crop-image-button') !== null).toBe(valid);
    if (text) expect(screen.getByText(text)).toBeInTheDocument();
    expect(screen.getByText('Click or drop to change')).toBeInTheDocument();
    await act(async () => new Promise((r) => setTimeout(r, 20)));
    expect(log).toEqual([]); // no placeholder for a portrait that is held, valid or not
  });

  it.each([null, ''])('shows "Loading..." for %j and then reports the placeholder portrait', async (imageData) => {
    const { log } = renderPanel(imageData);
    expect(screen.getByText('Loading...')).toBeInTheDocument();
    await waitFor(() => expect(log).toHaveLength(1));
    const [kind, dataUrl, blob] = log[0];
    expect([kind, dataUrl]).toEqual(['image', dataUrlOf(PLACEHOLDER_BYTES)]);
    expect(new TextDecoder().decode(await blobBytes(blob as Blob))).toBe(PLACEHOLDER_BYTES);
    expect(screen.getByAltText('Character card')).toHaveAttribute('src', dataUrlOf(PLACEHOLDER_BYTES));
  });

  it('draws the placeholder again whenever the portrait becomes empty (New Card)', async () => {
    const { log, setImageData } = renderPanel(dataUrlOf(PNG_PLAIN));
    setImageData(null);
    await waitFor(() => expect(log).toHaveLength(1));
    expect(log[0][1]).toBe(dataUrlOf(PLACEHOLDER_BYTES));
  });

  it('keeps showing "Loading..." when no placeholder can be drawn', async () => {
    vi.mocked(HTMLCanvasElement.prototype.toBlob).mockImplementation((cb) => queueMicrotask(() => cb(null)));
    const { log } = renderPanel(null);
    await act(async () => new Promise((r) => setTimeout(r, 20)));
    expect(log).toEqual([]);
    expect(screen.getByText('Loading...')).toBeInTheDocument();
  });
});

describe('pick steps', () => {
  it.each<[string, File, boolean, boolean, readonly string[]]>([
    // name, file, card import wired, answer, expected reports in order
    ['a PNG without a card', file(PNG_PLAIN, 'plain.png', 'image/png'), true, true, ['image']],
    ['a PNG with a card, answered yes', file(PNG_WITH_CARD, 'card.png', 'image/png'), true, true, ['card', 'image']],
    ['a PNG with a card, answered no', file(PNG_WITH_CARD, 'card.png', 'image/png'), true, false, ['image']],
    ['a PNG with a card and no card import', file(PNG_WITH_CARD, 'card.png', 'image/png'), false, true, ['image']],
  ])('%s', async (_name, picked, withCardImport, answer, reports) => {
    confirm.mockReturnValue(answer);
    const { log } = renderPanel(dataUrlOf(PNG_PLAIN), withCardImport);
    pick(picked);
    await waitFor(() => expect(log.map((e) => e[0])).toEqual(reports));
    const hasCard = picked.name === 'card.png' && withCardImport;
    expect(confirm.mock.calls).toEqual(hasCard ? [[QUESTION]] : []);
    if (reports[0] === 'card') {
      expect(log[0][1]).toMatchObject({ spec: 'chara_card_v2', data: { name: 'Mira', description: 'An elf' } });
      expect(log[0][2]).toBe('v2');
    }
    // The portrait is the picked PNG itself, in both forms; the blob holds its bytes in memory,
    // not the picked file, which may change on disk afterwards.
    const [, dataUrl, blob] = log.at(-1) as ['image', string, Blob];
    const bytes = picked.name === 'card.png' ? PNG_WITH_CARD : PNG_PLAIN;
    expect(dataUrl).toBe(dataUrlOf(bytes));
    expect(await blobBytes(blob)).toEqual(bytes);
    expect(blob).not.toBeInstanceOf(File);
    expect(blob.type).toBe('image/png');
    expect(screen.queryByTestId('card-image-error')).toBeNull();
  });

  it('takes the image when the confirmation fails, as for the answer no', async () => {
    confirm.mockImplementation(() => {
      throw new Error('dialog gone');
    });
    const { log } = renderPanel(dataUrlOf(PNG_PLAIN));
    pick(file(PNG_WITH_CARD, 'card.png', 'image/png'));
    await waitFor(() => expect(log.map((e) => e[0])).toEqual(['image']));
  });

  it.each([
    ['a text file', file('hello', 'notes.txt', 'text/plain')],
    ['a JSON file', file('{"name":"x"}', 'card.json', 'application/json')],
    ['a file of unknown type', file(PNG_PLAIN, 'portrait', '')],
  ])('refuses %s with "Please select an image file"', async (_name, picked) => {
    const { log } = renderPanel(dataUrlOf(PNG_PLAIN));
    pick(picked);
    expect(await screen.findByTestId('card-image-error')).toHaveTextContent('Please select an image file');
    expect(log).toEqual([]);
    expect(confirm).not.toHaveBeenCalled();
  });

  it.each([
    ['the conversion message', new Error('Failed to load image. The file may be corrupted or not a valid image.'), 'Failed to load image. The file may be corrupted or not a valid image.'],
    ['"Failed to process image" for a failure without a message', new Error(''), 'Failed to process image'],
    ['"Failed to process image" for a thrown non-error', 'broken', 'Failed to process image'],
  ])('shows %s when the conversion fails, and logs it', async (_name, thrown, text) => {
    const consoleError = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    vi.spyOn(URL, 'createObjectURL').mockImplementation(() => {
      throw thrown;
    });
    const { log } = renderPanel(dataUrlOf(PNG_PLAIN));
    pick(file('jpeg bytes', 'photo.jpg', 'image/jpeg'));
    expect(await screen.findByTestId('card-image-error')).toHaveTextContent(text);
    expect(consoleError).toHaveBeenCalledWith('Image conversion error:', thrown);
    expect(log).toEqual([]);
    expect(screen.getByAltText('Character card')).toHaveAttribute('src', dataUrlOf(PNG_PLAIN));
  });

  it('clears the error text when the next pick starts', async () => {
    const { log } = renderPanel(dataUrlOf(PNG_PLAIN));
    pick(file('x', 'a.txt', 'text/plain'));
    await screen.findByTestId('card-image-error');
    pick(file(PNG_PLAIN, 'plain.png', 'image/png'));
    expect(screen.queryByTestId('card-image-error')).toBeNull();
    await waitFor(() => expect(log).toHaveLength(1));
  });
});

describe('drag and drop on the box', () => {
  it('allows the drop, shows the accent border while over, and takes only the first file', async () => {
    const { log } = renderPanel(dataUrlOf(PNG_PLAIN));
    expect(preview()).toHaveClass('border-gray-700');
    expect(fireEvent.dragOver(preview(), { dataTransfer: { files: [] } })).toBe(false);
    expect(preview()).toHaveClass('border-orange-500', 'bg-orange-600/10');
    expect(preview()).not.toHaveClass('border-gray-700');
    fireEvent.dragLeave(preview());
    expect(preview()).toHaveClass('border-gray-700');

    fireEvent.dragOver(preview(), { dataTransfer: { files: [] } });
    const first = file(PNG_WITH_CARD, 'card.png', 'image/png');
    const second = file(PNG_PLAIN, 'plain.png', 'image/png');
    const notPrevented = fireEvent.drop(preview(), { dataTransfer: { files: [first, second] } });
    expect(notPrevented).toBe(false); // the browser never opens the file in place of the editor
    expect(preview()).toHaveClass('border-gray-700');
    await waitFor(() => expect(log.map((e) => e[0])).toEqual(['card', 'image']));
    expect(log[1][1]).toBe(dataUrlOf(PNG_WITH_CARD));
  });

  it.each([
    ['a text file', [file('{}', 'card.json', 'application/json')], 'Please select an image file'],
    ['nothing', [], null],
  ])('a drop of %s is prevented and takes no image', async (_name, files, error) => {
    const { log } = renderPanel(dataUrlOf(PNG_PLAIN));
    expect(fireEvent.drop(preview(), { dataTransfer: { files } })).toBe(false);
    await act(async () => new Promise((r) => setTimeout(r, 20)));
    expect(screen.queryByTestId('card-image-error')?.textContent ?? null).toBe(error);
    expect(log).toEqual([]);
  });
});

describe('picker and crop button', () => {
  it('a click on the box opens the picker; the crop button opens the dialog instead', async () => {
    const openPicker = vi.spyOn(HTMLInputElement.prototype, 'click').mockImplementation(() => undefined);
    renderPanel(dataUrlOf(PNG_PLAIN));
    fireEvent.click(preview());
    expect(openPicker).toHaveBeenCalledTimes(1);
    expect(input()).toHaveAttribute('accept', 'image/*');
    expect(input()).not.toHaveAttribute('multiple');

    const crop = screen.getByRole('button', { name: 'Crop image' });
    expect(crop).toHaveAttribute('title', 'Crop image');
    fireEvent.click(crop);
    expect(openPicker).toHaveBeenCalledTimes(1);
    expect(await screen.findByRole('dialog')).toHaveTextContent('Crop Image');
    fireEvent.click(screen.getByTestId('crop-cancel'));
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});

describe('measuring', () => {
  it('fits the box to the latest portrait; an abandoned or failed decode never decides', async () => {
    const decoder = stubImageDecoder();
    const boxes = () => {
      const style = preview().style;
      return ['--preview-w', '--preview-h', '--preview-md-w', '--preview-md-h'].map((v) => style.getPropertyValue(v));
    };
    const finish = (src: string, size: readonly [number, number] | 'fail') => decoder.finish(size, src);

    const first = dataUrlOf('first');
    const second = dataUrlOf('second');
    const { setImageData } = renderPanel(first);
    expect(boxes()).toEqual(['160px', '240px', '192px', '288px']);
    setImageData(second);
    await finish(second, [2000, 1000]);
    expect(boxes()).toEqual(['160px', '80px', '192px', '96px']);
    await finish(first, [300, 900]); // started for the portrait before: ignored
    expect(boxes()).toEqual(['160px', '80px', '192px', '96px']);

    const broken = dataUrlOf('broken');
    setImageData(broken);
    expect(boxes()).toEqual(['160px', '240px', '192px', '288px']);
    await finish(broken, 'fail');
    expect(boxes()).toEqual(['160px', '240px', '192px', '288px']);
    setImageData('data:image/jpeg;base64,/9j/');
    expect(decoder.started()).toEqual([first, second, broken]); // only valid portraits are decoded
  });
});
