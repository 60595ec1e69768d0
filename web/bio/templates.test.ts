import { afterEach, describe, expect, it, vi } from 'vitest';
import { lintBio } from './lint';
import {
  BIO_TEMPLATES_KEY,
  STARTER_TEMPLATE,
  addBioTemplate,
  deleteBioTemplate,
  loadBioTemplates,
  saveBioTemplates,
  type BioTemplate,
} from './templates';

afterEach(() => vi.restoreAllMocks());

const stored = (): unknown => JSON.parse(localStorage.getItem(BIO_TEMPLATES_KEY) ?? 'null');

function refuseWrites(): void {
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
    throw new DOMException('full', 'QuotaExceededError');
  });
}

describe('STARTER_TEMPLATE', () => {
  it('is twelve lines that pass the bio checks but for its image placeholders', () => {
    const lines = STARTER_TEMPLATE.split('\n');
    expect(lines).toHaveLength(12);
    expect(lines[11]).toBe(
      '<p style="text-align:center;font-size:.75rem;color:#808080;margin:1.5rem 0 0 0">made with QUORVEL</p>',
    );
    const lint = lintBio(STARTER_TEMPLATE);
    expect(lint.issues.map((i) => i.type)).toEqual(['unapproved-image']);
    expect(lint.issues[0].samples).toEqual(['MAIN_IMAGE_LINK', 'GALLERY_IMAGE_LINK_1', 'GALLERY_IMAGE_LINK_2']);
  });
});

describe('loadBioTemplates', () => {
  const good: BioTemplate = { id: 'tpl-1-a', name: 'One', html: '<p>1</p>', createdAt: 1 };

  it.each([
    ['nothing stored', null, []],
    ['an empty entry', '', []],
    ['an object', '{"id":"x"}', []],
    ['a list, in stored order', JSON.stringify([good, { ...good, id: 'tpl-2-b' }]), [good, { ...good, id: 'tpl-2-b' }]],
    [
      'a list with entries that cannot be shown',
      JSON.stringify([null, 3, 'x', { ...good, html: 5 }, { ...good, name: null }, { id: 7, name: 'n', html: '' }, good]),
      [good],
    ],
  ])('reads %s', (_name, text, list) => {
    if (text !== null) localStorage.setItem(BIO_TEMPLATES_KEY, text);
    expect(loadBioTemplates()).toEqual(list);
  });

  it('logs and gives an empty list for text that is not JSON', () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    localStorage.setItem(BIO_TEMPLATES_KEY, '[{');
    expect(loadBioTemplates()).toEqual([]);
    expect(log).toHaveBeenCalledWith('Error loading bio templates:', expect.any(SyntaxError));
  });
});

describe('addBioTemplate and deleteBioTemplate', () => {
  it.each([
    ['   ', 'Untitled template'],
    [' My bio ', 'My bio'],
    ['\u3000Mine\u00a0', 'Mine'],
  ])('stores the name %j as %j, after the earlier ones', (name, storedName) => {
    const first = addBioTemplate('First', '<p>a</p>');
    const added = addBioTemplate(name, ' <p>b</p>\n');
    expect(added).toMatchObject({ name: storedName, html: ' <p>b</p>\n' });
    expect(added?.id).toMatch(/^tpl-\d+-[0-9a-z]{1,6}$/);
    expect(Math.abs((added?.createdAt ?? 0) - Number(added?.id.split('-')[1]))).toBeLessThanOrEqual(1);
    expect(stored()).toEqual([first, added]);
    expect(localStorage.getItem(BIO_TEMPLATES_KEY)).toBe(JSON.stringify([first, added]));
  });

  it('gives two templates of the same millisecond different ids', () => {
    vi.spyOn(Date, 'now').mockReturnValue(1_700_000_000_000);
    const ids = new Set(Array.from({ length: 20 }, () => addBioTemplate('t', 'x')?.id));
    expect(ids.size).toBe(20);
  });

  it('deletes by id; an id not stored rewrites the list unchanged', () => {
    const a = addBioTemplate('a', '1');
    const b = addBioTemplate('b', '2');
    expect(deleteBioTemplate('tpl-none')).toBe(true);
    expect(stored()).toEqual([a, b]);
    expect(deleteBioTemplate(a?.id ?? '')).toBe(true);
    expect(loadBioTemplates()).toEqual([b]);
  });

  it('writes back stored entries that cannot be shown, changing only the one template', () => {
    const unknown = [null, 3, { id: 'tpl-0-old', title: 'other version', body: '<p>x</p>' }, { id: 7, name: 'n', html: '' }];
    localStorage.setItem(BIO_TEMPLATES_KEY, JSON.stringify(unknown));
    const added = addBioTemplate('new', '<p>n</p>');
    expect(stored()).toEqual([...unknown, added]);
    expect(loadBioTemplates()).toEqual([added]);
    expect(deleteBioTemplate(added?.id ?? '')).toBe(true);
    expect(stored()).toEqual(unknown);
  });

  // Storage full or unavailable: the caller learns that nothing was saved, and the list read
  // afterwards is what storage really holds.
  it('gives null for a template that storage refused, and the stored list stays as it was', () => {
    const kept = addBioTemplate('kept', 'x');
    refuseWrites();
    expect(addBioTemplate('lost', 'y')).toBeNull();
    expect(loadBioTemplates()).toEqual([kept]);
    expect(deleteBioTemplate(kept?.id ?? '')).toBe(false);
    expect(loadBioTemplates()).toEqual([kept]);
    expect(console.error).toHaveBeenCalledWith('Error saving bio templates:', expect.any(DOMException));
  });

  it('reports whether the whole list was stored', () => {
    expect(saveBioTemplates([])).toBe(true);
    refuseWrites();
    expect(saveBioTemplates([])).toBe(false);
  });
});
