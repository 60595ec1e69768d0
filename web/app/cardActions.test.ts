import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createEmptyCard, type CardLayout, type CardRecord } from '../model/card';
import { parseJson } from '../model/json';
import { createCardActions, type CardActionState, type CardFileServices } from './cardActions';
import { CARD_IN_IMAGE_QUESTION } from '../cardfiles/pngCard';

const OLD_CARD: CardRecord = { ...createEmptyCard(), name: 'Old', description: 'kept' };
const OLD_PORTRAIT = new Blob(['old'], { type: 'image/png' });

/** A root stand-in: records every operation, and holds the state the actions read. */
function makeEditor(state: Partial<CardActionState> = {}, services: Partial<CardFileServices> = {}) {
  const log: unknown[][] = [];
  let current: CardActionState = { card: OLD_CARD, version: 'v1', imageBlob: OLD_PORTRAIT, exportDirectory: null, ...state };
  const service: CardFileServices = {
    portraitPng: vi.fn(async (file: Blob) => (file.type === 'image/png' ? file : new Blob(['converted'], { type: 'image/png' }))),
    readCardFromPng: vi.fn(async () => undefined),
    writeCardToPng: vi.fn(async () => new Blob(['card png'], { type: 'image/png' })),
    blobToDataUrl: vi.fn(async () => 'data:image/png;base64,AAAA'),
    confirmAction: vi.fn(async () => true),
    saveExport: vi.fn(async () => 'web' as const),
    downloadBlob: vi.fn(),
    downloadCardJson: vi.fn(),
    ...services,
  };
  const actions = createCardActions(
    {
      current: () => current,
      replaceCard: (card) => {
        log.push(['card', card]);
        current = { ...current, card };
      },
      setEditingVersion: (layout: CardLayout) => log.push(['layout', layout]),
      setPortrait: (dataUrl, blob) => log.push(['portrait', dataUrl, blob]),
      showStatus: (text) => log.push(['status', text]),
      forgetStoredState: () => log.push(['forget']),
    },
    service,
  );
  return { actions, log, service };
}

const file = (content: string, name: string, type: string): File => new File([content], name, { type });

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});
afterEach(() => {
  vi.restoreAllMocks();
});

describe('importing a JSON file', () => {
  it('replaces the card, follows the detected layout and names it in the status', async () => {
    const { actions, log } = makeEditor();
    await actions.importFile(
      file('{"spec":"chara_card_v2","spec_version":"2.0","data":{"name":"Mira","system_prompt":"s"}}', 'mira.json', 'application/json'),
    );
    expect(log.map(([kind]) => kind)).toEqual(['card', 'layout', 'status']);
    expect(log[0][1]).toMatchObject({ name: 'Mira', system_prompt: 's' });
    expect(log.slice(1)).toEqual([
      ['layout', 'v2'],
      ['status', 'JSON imported (V2)'],
    ]);
  });

  it.each([
    ['the editor bio export', '{"format":"quorvel-bio","version":1,"exportedAt":"2030-01-01T00:00:00.000Z","bio":"<b>x</b>"}'],
    ['a list', '[{"name":"Mira"}]'],
    ['a number', '42'],
    ['an object of other members', '{"title":"Mira"}'],
    ['text that is not JSON', '\u0089PNG\r\n'],
    ['a V2 card without data', '{"spec":"chara_card_v2"}'],
  ])('refuses %s and leaves everything as it was', async (_label, content) => {
    const { actions, log } = makeEditor();
    await actions.importFile(file(content, 'card.json', 'application/json'));
    expect(log).toEqual([['status', 'Error importing file']]);
    expect(console.error).toHaveBeenCalledWith('Import error:', expect.anything());
  });

  it.each([
    ['card.JSON', 'application/json'],
    ['notes.txt', 'text/plain'],
  ])('calls %s (%s) an unsupported file', async (name, type) => {
    const { actions, log } = makeEditor();
    await actions.importFile(file('{"name":"Mira"}', name, type));
    expect(log).toEqual([['status', 'Unsupported file format. Use .json or an image file']]);
  });
});

describe('importing an image', () => {
  const embedded = { card: parseJson('{"spec":"chara_card_v3","spec_version":"3.0","data":{"name":"Vex"}}'), detectedVersion: 'v3' as const };

  it('asks before a found card replaces the working one; yes takes card, layout, then portrait', async () => {
    const { actions, log, service } = makeEditor({}, { readCardFromPng: vi.fn(async () => embedded) });
    const png = file('png', 'vex.png', 'image/png');
    await actions.importFile(png);
    expect(service.confirmAction).toHaveBeenCalledWith(CARD_IN_IMAGE_QUESTION);
    expect(log.map(([kind]) => kind)).toEqual(['card', 'layout', 'status', 'portrait']);
    expect(log[0][1]).toMatchObject({ name: 'Vex' });
    expect(log.slice(1)).toEqual([
      ['layout', 'v3'],
      ['status', 'PNG imported (V3)'],
      ['portrait', 'data:image/png;base64,AAAA', png],
    ]);
  });

  it('answered no takes only the portrait', async () => {
    const { actions, log } = makeEditor({}, { readCardFromPng: vi.fn(async () => embedded), confirmAction: vi.fn(async () => false) });
    const png = file('png', 'vex.png', 'image/png');
    await actions.importFile(png);
    expect(log).toEqual([
      ['status', 'Image imported (no character data loaded)'],
      ['portrait', 'data:image/png;base64,AAAA', png],
    ]);
  });

  it('never searches an image not declared as PNG', async () => {
    const readCardFromPng = vi.fn(async () => embedded);
    const { actions, log } = makeEditor({}, { readCardFromPng });
    await actions.importFile(file('jpeg', 'photo.jpg', 'image/jpeg'));
    expect(readCardFromPng).not.toHaveBeenCalled();
    expect(log.map(([kind, value]) => [kind, kind === 'portrait' ? undefined : value])).toEqual([
      ['status', 'Image imported (no character data found)'],
      ['portrait', undefined],
    ]);
  });

  it.each([
    ['a card that is no card', { readCardFromPng: vi.fn(async () => ({ card: parseJson('[1,2]'), detectedVersion: 'v1' as const })) }],
    ['a portrait that cannot be read', { readCardFromPng: vi.fn(async () => embedded), blobToDataUrl: vi.fn(async () => Promise.reject(new Error('read'))) }],
    ['a file that cannot be read', { readCardFromPng: vi.fn(async () => Promise.reject(new Error('gone'))) }],
  ])('after yes, %s fails with "Error importing file" and changes nothing', async (_label, services) => {
    const { actions, log } = makeEditor({}, services);
    await actions.importFile(file('png', 'vex.png', 'image/png'));
    expect(log).toEqual([['status', 'Error importing file']]);
  });

  it.each([
    [new Error('Failed to load image. The file may be corrupted or not a valid image.'), 'Failed to load image. The file may be corrupted or not a valid image.'],
    ['not an error object', 'Failed to convert image to PNG'],
  ])('an image that does not convert shows the reason and changes nothing', async (failure, status) => {
    const { actions, log } = makeEditor({}, { portraitPng: vi.fn(async () => Promise.reject(failure)) });
    await actions.importFile(file('x', 'broken.webp', 'image/webp'));
    expect(log).toEqual([['status', status]]);
    expect(console.error).toHaveBeenCalledWith('Image conversion error:', failure);
  });

  it('a card the portrait panel found replaces the card; one that is no card is refused', () => {
    const { actions, log } = makeEditor();
    actions.importDetectedCard(embedded);
    actions.importDetectedCard({ card: parseJson('{"format":"quorvel-bio"}'), detectedVersion: 'v1' });
    expect(log.map(([kind, value]) => (kind === 'card' ? ['card', (value as CardRecord).name] : [kind, value]))).toEqual([
      ['card', 'Vex'],
      ['layout', 'v3'],
      ['status', 'PNG imported (V3)'],
      ['status', 'Error importing file'],
    ]);
  });
});

describe('exporting', () => {
  it.each([
    ['web', [['status', 'JSON exported (V2)']], 1],
    ['saved', [['status', 'JSON exported (V2)']], 0],
    ['cancelled', [], 0],
  ] as const)('JSON with the outcome %s', async (outcome, statuses, downloads) => {
    const { actions, log, service } = makeEditor(
      { version: 'v2', exportDirectory: '/out', card: { ...OLD_CARD, name: 'Mira: the Bold' } },
      { saveExport: vi.fn(async () => outcome) },
    );
    await actions.exportJson();
    expect(service.saveExport).toHaveBeenCalledWith(expect.stringContaining('"spec": "chara_card_v2"'), 'Mira the Bold.json', [{ name: 'JSON', extensions: ['json'] }], '/out');
    expect(vi.mocked(service.downloadCardJson).mock.calls).toHaveLength(downloads);
    expect(log).toEqual(statuses);
  });

  it.each([
    ['web', [['status', 'PNG exported (V3)']], 1],
    ['saved', [['status', 'PNG exported (V3)']], 0],
    ['cancelled', [], 0],
  ] as const)('PNG with the outcome %s', async (outcome, statuses, downloads) => {
    const { actions, log, service } = makeEditor({ version: 'v3', card: { ...OLD_CARD, name: 42 as unknown as string } }, { saveExport: vi.fn(async () => outcome) });
    await actions.exportPng();
    expect(service.writeCardToPng).toHaveBeenCalledWith(OLD_PORTRAIT, expect.objectContaining({ description: 'kept' }), 'v3');
    expect(service.saveExport).toHaveBeenCalledWith(expect.any(Blob), '42.png', [{ name: 'PNG image', extensions: ['png'] }], null);
    expect(vi.mocked(service.downloadBlob).mock.calls).toHaveLength(downloads);
    expect(log).toEqual(statuses);
  });

  it.each([
    ['exportJson', { saveExport: vi.fn(async () => Promise.reject(new Error('forbidden path'))) }, 'Error exporting JSON'],
    ['exportPng', { saveExport: vi.fn(async () => Promise.reject(new Error('forbidden path'))) }, 'Error exporting PNG'],
    ['exportPng', { writeCardToPng: vi.fn(async () => Promise.reject(new Error('Invalid .png file header'))) }, 'Error exporting PNG'],
  ] as const)('%s reports a failure and changes nothing', async (action, services, status) => {
    const { actions, log } = makeEditor({}, services);
    await actions[action]();
    expect(log).toEqual([['status', status]]);
    expect(console.error).toHaveBeenCalledWith('Export error:', expect.any(Error));
  });

  it('asks for an image first when no portrait is held', async () => {
    const { actions, log, service } = makeEditor({ imageBlob: null });
    await actions.exportPng();
    expect(log).toEqual([['status', 'Please add an image first']]);
    expect(service.saveExport).not.toHaveBeenCalled();
  });
});

describe('New Card', () => {
  it('after yes clears the stored state, the card, the layout and the portrait', async () => {
    const { actions, log, service } = makeEditor({ version: 'v3' });
    await actions.newCard();
    // Named literally: the question is the user's text, not whatever the constant holds.
    expect(service.confirmAction).toHaveBeenCalledWith('This will clear your current card and start fresh. Are you sure?');
    expect(log).toEqual([
      ['forget'],
      ['card', createEmptyCard()],
      ['layout', 'v1'],
      ['portrait', null, null],
      ['status', 'New card created'],
    ]);
  });

  it('after no changes nothing', async () => {
    const { actions, log } = makeEditor({}, { confirmAction: vi.fn(async () => false) });
    await actions.newCard();
    expect(log).toEqual([]);
  });
});
