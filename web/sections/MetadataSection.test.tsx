import { fireEvent, render, screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { CardLayout, CardRecord } from '../model/card';
import { MetadataSection } from './MetadataSection';
import { CardHolder, newHeld } from './testCard';

function show(initial: Partial<CardRecord> | Record<string, unknown>, version: CardLayout = 'v3') {
  const held = newHeld();
  render(
    <CardHolder initial={initial} version={version} held={held}>
      {(data, ver, onChange) => <MetadataSection data={data} version={ver} onChange={onChange} />}
    </CardHolder>,
  );
  return held;
}

/** Present and not inside a hidden element: sections a layout does not carry stay mounted, hidden. */
const isShown = (element: HTMLElement): boolean => element.closest('[hidden]') === null;

const dateInput = (id: 'creation-date' | 'modification-date'): HTMLInputElement => screen.getByTestId(id) as HTMLInputElement;
const local = (y: number, mo: number, d: number, h: number, mi: number, s = 0): number =>
  Math.floor(new Date(y, mo - 1, d, h, mi, s).getTime() / 1000);

describe('metadata section', () => {
  it.each<[CardLayout, string[]]>([
    ['v1', []],
    ['v1x', []],
    ['v2', ['creator', 'character-version', 'tags', 'creator-notes']],
    ['v3', ['creator', 'character-version', 'tags', 'source', 'creator-notes', 'creation-date', 'modification-date']],
  ])('%s shows %j', (version, ids) => {
    show({ source: ['s'], creation_date: 5 }, version);
    const all = ['creator', 'character-version', 'tags', 'source', 'creator-notes', 'creation-date', 'modification-date'];
    expect(all.filter((id) => screen.queryByTestId(id) !== null && isShown(screen.getByTestId(id)))).toEqual(ids);
  });

  it('keeps typed tag text while the layout hides the field', () => {
    const held = newHeld();
    const view = (version: CardLayout) => (
      <CardHolder initial={{}} version={version} held={held}>
        {(data, ver, onChange) => <MetadataSection data={data} version={ver} onChange={onChange} />}
      </CardHolder>
    );
    const { rerender } = render(view('v3'));
    const typeInto = (id: string, text: string) =>
      fireEvent.change(within(screen.getByTestId(id)).getByRole('textbox'), { target: { value: text } });
    typeInto('tags', 'half');
    typeInto('source', 'https://half');
    rerender(view('v1'));
    expect(isShown(screen.getByTestId('tags'))).toBe(false);
    rerender(view('v2'));
    expect(isShown(screen.getByTestId('source'))).toBe(false);
    rerender(view('v3'));
    expect((within(screen.getByTestId('tags')).getByRole('textbox') as HTMLInputElement).value).toBe('half');
    expect((within(screen.getByTestId('source')).getByRole('textbox') as HTMLInputElement).value).toBe('https://half');
    expect(held.reports).toEqual([]);
  });

  it.each([
    ['creator', 'Creator', 'Your name or handle'],
    ['character-version', 'Version', '1.0'],
  ])('%s is captioned %j with the placeholder %j', (testId, caption, placeholder) => {
    show({});
    const input = screen.getByTestId(testId);
    expect(input.getAttribute('placeholder')).toBe(placeholder);
    expect(input.previousElementSibling?.textContent).toBe(caption);
  });

  it('reports each field with its whole new value', () => {
    const held = show({ tags: ['a'], source: [] });
    fireEvent.change(screen.getByTestId('creator'), { target: { value: 'me' } });
    fireEvent.change(screen.getByTestId('character-version'), { target: { value: '2.0' } });
    const tagBox = within(screen.getByTestId('tags')).getByRole('textbox');
    fireEvent.change(tagBox, { target: { value: 'b' } });
    fireEvent.keyDown(tagBox, { key: 'Enter' });
    const sourceBox = within(screen.getByTestId('source')).getByRole('textbox');
    fireEvent.change(sourceBox, { target: { value: 'https://x' } });
    fireEvent.keyDown(sourceBox, { key: 'Enter' });
    fireEvent.change(screen.getByTestId('creator-notes'), { target: { value: 'n' } });
    expect(held.reports).toEqual([
      { creator: 'me' },
      { character_version: '2.0' },
      { tags: ['a', 'b'] },
      { source: ['https://x'] },
      { creator_notes: 'n' },
    ]);
  });

  it('sets a date to the minute, changes only the edited part, and clears it to absent', () => {
    const held = show({ creation_date: local(2024, 3, 9, 14, 5, 42) });
    expect(dateInput('creation-date').value).toBe('2024-03-09T14:05');
    expect(held.card.creation_date).toBe(local(2024, 3, 9, 14, 5, 42));
    fireEvent.change(dateInput('creation-date'), { target: { value: '2024-03-09T14:06' } });
    expect(held.card.creation_date).toBe(local(2024, 3, 9, 14, 6));
    fireEvent.change(dateInput('creation-date'), { target: { value: '' } });
    expect('creation_date' in held.card).toBe(false);
    expect(held.reports.at(-1)).toEqual({ creation_date: undefined });
  });

  it.each<[string, unknown]>([
    ['zero', 0],
    ['a text', '2024-01-01'],
    ['null', null],
    ['a huge number', 1e20],
    ['a list', [1]],
  ])('a stored date of %s shows empty and stays until a date is set', (_name, stored) => {
    const held = show({ creation_date: stored, modification_date: stored });
    expect(dateInput('creation-date').value).toBe('');
    expect(held.card.creation_date).toEqual(stored);
    fireEvent.change(dateInput('modification-date'), { target: { value: '2030-01-02T03:04' } });
    expect(held.card.creation_date).toEqual(stored);
    expect(held.card.modification_date).toBe(local(2030, 1, 2, 3, 4));
  });

  it('stores nothing for a year beyond 9999', () => {
    const held = show({ creation_date: local(2024, 1, 1, 0, 0) });
    fireEvent.change(dateInput('creation-date'), { target: { value: '20245-01-01T00:00' } });
    expect(held.reports).toEqual([]);
    expect(dateInput('creation-date').max).toBe('9999-12-31T23:59');
  });

  it('shows tags of other kinds as chips and keeps them until edited', () => {
    const held = show({ tags: 'solo', source: [1, 'x'] });
    expect(within(screen.getByTestId('tags')).getAllByTestId('tag-chip').map((c) => c.textContent)).toEqual(['solo×']);
    expect(within(screen.getByTestId('source')).getAllByTestId('tag-chip').map((c) => c.textContent)).toEqual(['1×', 'x×']);
    expect(held.card.tags).toBe('solo');
    const tagBox = within(screen.getByTestId('tags')).getByRole('textbox');
    fireEvent.change(tagBox, { target: { value: 'duo' } });
    fireEvent.keyDown(tagBox, { key: 'Enter' });
    expect(held.card.tags).toEqual(['solo', 'duo']);
  });
});
