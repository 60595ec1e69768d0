import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { CardLayout, CharacterBook } from '../model/card';
import { parseJson, stringifyJson, type JsonValue } from '../model/json';
import { LorebookSection } from './LorebookSection';

interface Held {
  book: JsonValue | undefined;
  reports: (CharacterBook | undefined)[];
  replace: (book: JsonValue | undefined) => void;
  setVersion: (version: CardLayout) => void;
}

function show(initial: JsonValue | undefined, version: CardLayout = 'v3'): Held {
  const held: Held = { book: initial, reports: [], replace: () => undefined, setVersion: () => undefined };
  function Root(): React.JSX.Element {
    const [book, setBook] = useState<JsonValue | undefined>(initial);
    const [ver, setVer] = useState(version);
    held.replace = (b) => act(() => setBook(b));
    held.setVersion = (v) => act(() => setVer(v));
    held.book = book;
    return (
      <LorebookSection
        book={book}
        version={ver}
        onChange={(next) => {
          held.reports.push(next);
          setBook(next as JsonValue | undefined);
        }}
      />
    );
  }
  render(<Root />);
  return held;
}

const book = (text: string): JsonValue => parseJson(text);
const header = (): HTMLElement => screen.getByTestId('lorebook-header');
const titles = (): string[] =>
  screen.queryAllByTestId('lorebook-entry-header').map((h) => h.querySelector('.truncate')?.textContent ?? '');
const entry = (i: number): HTMLElement => screen.getAllByTestId('lorebook-entry')[i]!;
const json = (held: Held): string => stringifyJson(held.book);

afterEach(() => vi.restoreAllMocks());

describe('lorebook panel', () => {
  it.each<[CardLayout, boolean]>([
    ['v1', false],
    ['v1x', false],
    ['v2', true],
    ['v3', true],
  ])('%s shows the panel: %s', (version, shown) => {
    const held = show(book('{"entries":[]}'), version);
    expect(screen.getByTestId('lorebook-section').hidden).toBe(!shown);
    expect(held.reports).toEqual([]);
  });

  it.each([
    ['book-name', 'Book Name', 'Optional name'],
    ['book-description', 'Description', 'Optional description'],
    ['entry-name', 'Entry Name', 'Optional identifier'],
    ['entry-comment', 'Comment', 'Internal note'],
  ])('%s is captioned %j with the placeholder %j', (testId, caption, placeholder) => {
    show(book('{"entries":[{"id":1}]}'));
    fireEvent.click(header());
    const input = screen.getByTestId(testId);
    expect(input.getAttribute('placeholder')).toBe(placeholder);
    expect(input.previousElementSibling?.textContent).toBe(caption);
  });

  it('without a book the header does nothing; adding expands; the count follows the entries', () => {
    const held = show(undefined);
    fireEvent.click(header());
    expect(screen.queryByText('Book Name')).toBeNull();
    expect(header().textContent).not.toMatch(/[▶▼]/);
    fireEvent.click(screen.getByTestId('add-lorebook'));
    expect(json(held)).toBe('{"extensions":{},"entries":[]}');
    expect(screen.getByTestId('lorebook-count').textContent).toBe('0 entries');
    expect(screen.getByText('No entries yet. Add an entry to define lorebook content.')).toBeInTheDocument();
    fireEvent.click(screen.getByTestId('add-lorebook-entry'));
    expect(screen.getByTestId('lorebook-count').textContent).toBe('1 entry');
    expect(titles()).toEqual(['Entry 1']);
    fireEvent.change(within(entry(0)).getByTestId('entry-name'), { target: { value: 'Castle' } });
    expect(titles()).toEqual(['Castle']);
  });

  it('numbers new entries after the largest id', () => {
    const held = show(book('{"entries":[{"id":1},{"id":2},{"id":5}]}'));
    fireEvent.click(header());
    fireEvent.click(screen.getByTestId('add-lorebook-entry'));
    expect(titles()).toEqual(['Entry 1', 'Entry 2', 'Entry 5', 'Entry 6']);
    expect((held.book as CharacterBook).entries[3]).toMatchObject({ id: 6, insertion_order: 6 });
  });

  it('removes a book without entries at once, and asks first when it has entries', async () => {
    const confirm = vi.spyOn(window, 'confirm');
    const held = show(book('{"entries":[]}'));
    fireEvent.click(header());
    fireEvent.click(screen.getByTestId('remove-lorebook'));
    await waitFor(() => expect(held.book).toBeUndefined());
    expect(confirm).not.toHaveBeenCalled();

    held.replace(book('{"entries":[{"id":1},{"id":2}]}'));
    fireEvent.click(header());
    confirm.mockReturnValueOnce(false);
    fireEvent.click(screen.getByTestId('remove-lorebook'));
    await waitFor(() => expect(confirm).toHaveBeenCalledWith('Remove the lorebook and its 2 entries? This cannot be undone.'));
    expect(held.book).not.toBeUndefined();
    expect(screen.getByText('Book Name')).toBeInTheDocument();

    confirm.mockReturnValueOnce(true);
    fireEvent.click(screen.getByTestId('remove-lorebook'));
    await waitFor(() => expect(held.book).toBeUndefined());
    fireEvent.click(screen.getByTestId('add-lorebook'));
    expect(screen.getByText('Book Name')).toBeInTheDocument();
  });

  it('appends members edited for the first time and keeps the order of the rest', () => {
    const held = show(book('{"entries":[{"keys":["k"],"id":1,"content":"c","z":0}],"extensions":{}}'));
    fireEvent.click(header());
    fireEvent.change(screen.getByTestId('book-name'), { target: { value: 'Lore' } });
    fireEvent.change(screen.getByTestId('book-scan-depth'), { target: { value: '4' } });
    fireEvent.change(within(entry(0)).getByTestId('entry-comment'), { target: { value: 'note' } });
    fireEvent.change(within(entry(0)).getByTestId('entry-content'), { target: { value: 'C' } });
    fireEvent.click(within(entry(0)).getByTestId('entry-constant'));
    expect(json(held)).toBe(
      '{"entries":[{"keys":["k"],"id":1,"content":"C","z":0,"comment":"note","constant":true}],"extensions":{},"name":"Lore","scan_depth":4}',
    );
  });

  it.each<[string, string, string, string]>([
    ['a number', '12.7', '{"entries":[],"scan_depth":12}', '12'],
    ['a negative number', '-3', '{"entries":[],"scan_depth":-3}', '-3'],
    ['nothing', '', '{"entries":[]}', ''],
  ])('scan depth given %s', (_name, typed, stored, shown) => {
    const held = show(book('{"entries":[],"scan_depth":8}'));
    fireEvent.click(header());
    fireEvent.change(screen.getByTestId('book-scan-depth'), { target: { value: typed } });
    expect(json(held)).toBe(stored);
    expect((screen.getByTestId('book-scan-depth') as HTMLInputElement).value).toBe(shown);
    expect((screen.getByTestId('book-token-budget') as HTMLInputElement).placeholder).toBe('Default');
  });

  it('stores 0 for an emptied priority or insertion order, and shows 0 once the box is left', () => {
    const held = show(book('{"entries":[{"id":1}]}'));
    fireEvent.click(header());
    const priority = within(entry(0)).getByTestId('entry-priority') as HTMLInputElement;
    const order = within(entry(0)).getByTestId('entry-insertion-order') as HTMLInputElement;
    expect(priority.value).toBe('10');
    expect(order.value).toBe('');
    act(() => priority.focus());
    fireEvent.change(priority, { target: { value: '' } });
    expect(json(held)).toBe('{"entries":[{"id":1,"priority":0}]}');
    expect(priority.value).toBe('');
    act(() => order.focus());
    expect(priority.value).toBe('0');
    fireEvent.change(order, { target: { value: '7.9' } });
    expect(json(held)).toBe('{"entries":[{"id":1,"priority":0,"insertion_order":7}]}');
    expect(order.value).toBe('7.9');
    act(() => order.blur());
    expect(order.value).toBe('7');
  });

  it('shows a stored number that changes from elsewhere while its box has the focus', () => {
    const held = show(book('{"entries":[{"id":1,"priority":4}]}'));
    fireEvent.click(header());
    const priority = (): HTMLInputElement => within(entry(0)).getByTestId('entry-priority');
    act(() => priority().focus());
    fireEvent.change(priority(), { target: { value: '' } });
    expect(priority().value).toBe('');
    held.replace(book('{"entries":[{"id":1,"priority":9}]}'));
    expect(priority().value).toBe('9');
  });

  it.each([
    ['the first', 0, ['second', 'Entry 8'], [false, true]],
    ['the second', 1, ['Entry 7', 'Entry 8'], [true, true]],
  ])('keeps each open flag with its entry where two entries share an id, when %s goes', (_name, gone, left, open) => {
    show(book('{"entries":[{"id":7},{"id":7,"name":"second"},{"id":8}]}'));
    fireEvent.click(header());
    fireEvent.click(within(entry(1)).getByTestId('lorebook-entry-header'));
    fireEvent.click(within(entry(gone)).getByRole('button', { name: 'Delete' }));
    expect(titles()).toEqual(left);
    const shown = screen.getAllByTestId('lorebook-entry').map((e) => within(e).queryByTestId('entry-content') !== null);
    expect(shown).toEqual(open);
  });

  it('toggles an entry from its header only, and keeps open flags by id when another entry goes', () => {
    show(book('{"entries":[{"id":1},{"id":2},{"id":3}]}'));
    fireEvent.click(header());
    fireEvent.click(within(entry(1)).getByTestId('lorebook-entry-header'));
    expect(within(entry(1)).queryByTestId('entry-content')).toBeNull();
    fireEvent.click(within(entry(1)).getByTestId('entry-enabled'));
    fireEvent.click(within(entry(1)).getByText('Enabled'));
    expect(within(entry(1)).queryByTestId('entry-content')).toBeNull();
    fireEvent.click(within(entry(0)).getByText('Delete'));
    expect(titles()).toEqual(['Entry 2', 'Entry 3']);
    expect(within(entry(0)).queryByTestId('entry-content')).toBeNull();
    expect(within(entry(1)).getByTestId('entry-content')).toBeInTheDocument();
  });

  it('keeps each open flag with its entry when one entry has no id', () => {
    show(book('{"entries":[{"id":1},{"name":"no id"},{"id":3},{"id":4}]}'));
    fireEvent.click(header());
    fireEvent.click(within(entry(1)).getByTestId('lorebook-entry-header'));
    fireEvent.click(within(entry(2)).getByTestId('lorebook-entry-header'));
    fireEvent.change(within(entry(3)).getByTestId('entry-content'), { target: { value: 'kept open' } });
    fireEvent.click(within(entry(0)).getByText('Delete'));
    expect(titles()).toEqual(['no id', 'Entry 3', 'Entry 4']);
    const open = screen.getAllByTestId('lorebook-entry').map((e) => within(e).queryByTestId('entry-content') !== null);
    expect(open).toEqual([false, false, true]);
  });

  it.each<[CardLayout, boolean, string[]]>([
    ['v2', false, ['a', 'b']],
    ['v2', true, ['a', 'b']],
    ['v3', false, ['a', 'b']],
    ['v3', true, ['a,b']],
  ])('in %s with use_regex %s, "," in the trigger keys gives %j', async (version, useRegex, keys) => {
    const user = userEvent.setup();
    const held = show(book(`{"entries":[{"id":1,"keys":[],"use_regex":${String(useRegex)}}]}`), version);
    fireEvent.click(header());
    await user.type(within(entry(0)).getByRole('textbox', { name: 'Trigger Keys' }), 'a,b{Enter}');
    expect((held.book as CharacterBook).entries[0]!.keys).toEqual(keys);
  });

  it('opens and closes the panel and an entry from the keyboard, saying whether each is open', async () => {
    const user = userEvent.setup();
    show(book('{"entries":[{"id":1,"name":"Castle"}]}'));
    const panel = screen.getByRole('button', { name: /Character Book/ });
    expect(panel).toHaveAttribute('aria-expanded', 'false');
    panel.focus();
    await user.keyboard('{Enter}');
    expect(panel).toHaveAttribute('aria-expanded', 'true');
    const castle = screen.getByRole('button', { name: 'Castle' });
    expect(castle).toHaveAttribute('aria-expanded', 'true');
    castle.focus();
    await user.keyboard(' ');
    expect(castle).toHaveAttribute('aria-expanded', 'false');
    expect(within(entry(0)).queryByTestId('entry-content')).toBeNull();
  });

  it('edits and deletes by position where ids repeat', () => {
    const held = show(book('{"entries":[{"id":1,"content":"a"},{"id":1,"content":"b"}]}'));
    fireEvent.click(header());
    fireEvent.change(within(entry(1)).getByTestId('entry-content'), { target: { value: 'B' } });
    fireEvent.click(within(entry(0)).getByText('Delete'));
    expect(json(held)).toBe('{"entries":[{"id":1,"content":"B"}]}');
  });

  it('shows secondary keys while selective and Use Regex in V3 only, keeping stored values', () => {
    const held = show(book('{"entries":[{"id":1,"secondary_keys":["s"],"use_regex":true,"position":"elsewhere"}]}'), 'v2');
    fireEvent.click(header());
    expect(within(entry(0)).queryByTestId('entry-use-regex')).toBeNull();
    expect((within(entry(0)).getByTestId('entry-position') as HTMLSelectElement).value).toBe('before_char');
    fireEvent.click(within(entry(0)).getByTestId('entry-selective'));
    expect(within(entry(0)).getByText('Secondary Keys (for selective mode)')).toBeInTheDocument();
    fireEvent.click(within(entry(0)).getByTestId('entry-selective'));
    expect(within(entry(0)).queryByTestId('entry-secondary-keys')).toBeNull();
    expect(json(held)).toBe('{"entries":[{"id":1,"secondary_keys":["s"],"use_regex":true,"position":"elsewhere","selective":false}]}');
    held.setVersion('v3');
    expect((within(entry(0)).getByTestId('entry-use-regex') as HTMLInputElement).checked).toBe(true);
  });

  it('keeps the expanded flag across a replaced card and a layout change', () => {
    const held = show(book('{"entries":[]}'));
    fireEvent.click(header());
    held.setVersion('v1');
    held.replace(book('{"entries":[{"id":3}]}'));
    held.setVersion('v2');
    expect(titles()).toEqual(['Entry 3']);
    fireEvent.click(header());
    held.replace(book('{"entries":[{"id":4}]}'));
    expect(screen.getByTestId('lorebook-count').textContent).toBe('1 entry');
    expect(titles()).toEqual([]);
  });

  it.each<[string, JsonValue, string, string[]]>([
    ['a text', 'my lore', '+ Add Character Book', []],
    ['a list', [{ keys: [] }], '+ Add Character Book', []],
    ['null', null, '+ Add Character Book', []],
    ['a book without entries', { name: 'B' }, '0 entries', []],
    ['entries of other kinds', { entries: ['text', 5, { id: 'x', keys: 'k', content: 3 }, { name: null }] }, '4 entries', ['Entry 1', 'Entry 2', 'Entry x', 'Entry 4']],
  ])('shows %s without stopping, and keeps it until edited', (_name, value, headerText, expectedTitles) => {
    const held = show(value);
    expect(header().textContent).toContain(headerText);
    fireEvent.click(header());
    expect(titles()).toEqual(expectedTitles);
    expect(held.reports).toEqual([]);
    expect(held.book).toBe(value);
  });

  it('numbers after entries whose ids are not numbers, with whole numbers', () => {
    const held = show(book('{"entries":[{"id":"x"},{"id":2.5},{"id":2}]}'));
    fireEvent.click(header());
    const third = entry(2);
    fireEvent.change(within(third).getByTestId('entry-content'), { target: { value: 'c' } });
    fireEvent.click(screen.getByTestId('add-lorebook-entry'));
    expect((held.book as CharacterBook).entries.map((e) => e.id)).toEqual(['x', 2.5, 2, 3]);
  });
});
