import React from 'react';
import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createEmptyCard, type CardLayout, type CardRecord } from '../model/card';
import { COPIED_MS, MessagesSection } from './MessagesSection';
import type { EditorMode } from './sectionProps';
import { CardHolder, newHeld, type HeldCard } from './testCard';

function show(initial: Partial<CardRecord>, version: CardLayout = 'v2', mode: EditorMode = 'standard') {
  const held = newHeld();
  const view = (v: CardLayout, card: Partial<CardRecord> = initial, key = 'a') => (
    <CardHolder key={key} initial={card} version={v} held={held}>
      {(data, ver, onChange) => <MessagesSection data={data} version={ver} onChange={onChange} mode={mode} />}
    </CardHolder>
  );
  const result = render(view(version));
  return { held, rerender: (v: CardLayout) => result.rerender(view(v)) };
}

const tabs = (): string[] => screen.queryAllByRole('tab').map((t) => t.textContent ?? '');
const selectedTab = (): string | null => screen.queryAllByRole('tab').find((t) => t.getAttribute('aria-selected') === 'true')?.textContent ?? null;
const box = (): HTMLTextAreaElement => screen.getByTestId('first-message-input') as HTMLTextAreaElement;
const toggle = (): HTMLInputElement => screen.getByTestId('toggle-alternate-greetings') as HTMLInputElement;

type Step = (held: HeldCard) => void;
const click = (testId: string): Step => () => fireEvent.click(screen.getByTestId(testId));
const clickTab = (label: string): Step => () => fireEvent.click(screen.getByRole('tab', { name: label }));
const type = (text: string): Step => () => fireEvent.change(box(), { target: { value: text } });

describe('messages section actions', () => {
  it.each<[string, Partial<CardRecord>, Step[], Partial<CardRecord>[], string[], string | null, string]>([
    ['typing at index 0 reports first_mes', { first_mes: 'hi' }, [type('hello')], [{ first_mes: 'hello' }], [], null, 'hello'],
    [
      'typing in an alternate replaces that item',
      { alternate_greetings: ['a', 'b'] },
      [clickTab('Alt 2'), type('B')],
      [{ alternate_greetings: ['a', 'B'] }],
      ['First', 'Alt 1', 'Alt 2'],
      'Alt 2',
      'B',
    ],
    [
      '"+" appends an empty greeting and selects it',
      { alternate_greetings: ['a'] },
      [click('add-alternate-greeting')],
      [{ alternate_greetings: ['a', ''] }],
      ['First', 'Alt 1', 'Alt 2'],
      'Alt 2',
      '',
    ],
    [
      'removing alternate 1 selects First',
      { first_mes: 'f', alternate_greetings: ['a', 'b'] },
      [clickTab('Alt 1'), click('remove-alternate-greeting')],
      [{ alternate_greetings: ['b'] }],
      ['First', 'Alt 1'],
      'First',
      'f',
    ],
    [
      'removing alternate 3 selects alternate 2',
      { alternate_greetings: ['a', 'b', 'c'] },
      [clickTab('Alt 3'), click('remove-alternate-greeting')],
      [{ alternate_greetings: ['a', 'b'] }],
      ['First', 'Alt 1', 'Alt 2'],
      'Alt 2',
      'b',
    ],
    [
      'removing the last greeting that came with the card hides the strip',
      { alternate_greetings: ['a'] },
      [() => fireEvent.click(toggle()), () => fireEvent.click(toggle()), clickTab('Alt 1'), click('remove-alternate-greeting')],
      [{ alternate_greetings: [] }],
      ['First'],
      'First',
      '',
    ],
    [
      'unticking hides the greetings and keeps them in the card',
      { first_mes: 'f', alternate_greetings: ['a'] },
      [clickTab('Alt 1'), () => fireEvent.click(toggle())],
      [],
      [],
      null,
      'f',
    ],
    [
      'ticking on a card without greetings adds one and selects it',
      {},
      [() => fireEvent.click(toggle())],
      [{ alternate_greetings: [''] }],
      ['First', 'Alt 1'],
      'Alt 1',
      '',
    ],
  ])('%s', (_name, initial, steps, reports, expectedTabs, selected, shown) => {
    const { held } = show(initial);
    for (const step of steps) step(held);
    expect(held.reports).toEqual(reports);
    expect(tabs()).toEqual(expectedTabs);
    expect(selectedTab()).toBe(selected);
    expect(box().value).toBe(shown);
  });

  it('keeps the strip with "+" after removing the last greeting the user added', () => {
    const { held } = show({});
    fireEvent.click(toggle());
    fireEvent.click(screen.getByTestId('remove-alternate-greeting'));
    expect(held.card.alternate_greetings).toEqual([]);
    expect(tabs()).toEqual(['First']);
    expect(toggle().checked).toBe(true);
    expect(screen.getByTestId('add-alternate-greeting')).toBeInTheDocument();
  });

  it('V1 shows no checkbox, no tabs and keeps the card greetings', () => {
    const { held, rerender } = show({ first_mes: 'f', alternate_greetings: ['a'] }, 'v1');
    expect(screen.queryByTestId('toggle-alternate-greetings')).toBeNull();
    expect(screen.queryByTestId('message-tabs')).toBeNull();
    fireEvent.change(box(), { target: { value: 'g' } });
    expect(held.reports).toEqual([{ first_mes: 'g' }]);
    rerender('v2');
    expect(tabs()).toEqual(['First', 'Alt 1']);
  });

  it('keeps the unticked state for a card that replaces the current one', () => {
    let replaceCard: (card: CardRecord) => void = () => undefined;
    function Root(): React.JSX.Element {
      const [card, setCard] = React.useState<CardRecord>({ ...createEmptyCard(), alternate_greetings: ['a'] });
      replaceCard = setCard;
      return <MessagesSection data={card} version="v2" onChange={() => undefined} />;
    }
    render(<Root />);
    fireEvent.click(toggle());
    act(() => replaceCard({ ...createEmptyCard(), alternate_greetings: ['x', 'y'] }));
    expect(toggle().checked).toBe(false);
    expect(screen.queryByTestId('message-tabs')).toBeNull();
  });
});

describe('messages section warnings and fields', () => {
  it.each<[CardLayout, EditorMode, string | null]>([
    ['v1x', 'standard', 'These will NOT import into JanitorAI. They are saved inside the PNG for Quorvel — use Copy to paste each one into JanitorAI manually.'],
    ['v1x', 'janitor', 'These will NOT import into JanitorAI. They are saved inside the PNG for Quorvel — use Copy to paste each one into JanitorAI manually.'],
    ['v2', 'janitor', 'JanitorAI only imports V1 cards, so these will not import. Use Copy to paste them manually.'],
    ['v3', 'janitor', 'JanitorAI only imports V1 cards, so these will not import. Use Copy to paste them manually.'],
    ['v2', 'standard', null],
  ])('%s in %s mode', (version, mode, warning) => {
    show({ alternate_greetings: ['a'] }, version, mode);
    expect(screen.queryByTestId('alternate-greetings-warning')?.textContent ?? null).toBe(warning);
    fireEvent.click(toggle());
    expect(screen.queryByTestId('alternate-greetings-warning')).toBeNull();
  });

  it('V3 edits the group greetings', () => {
    const { held } = show({}, 'v3');
    expect(screen.getByText('No group chat greetings. Add greetings specifically for group chats.')).toBeInTheDocument();
    fireEvent.click(screen.getByText('+ Add Group Greeting'));
    fireEvent.click(screen.getByText('+ Add Group Greeting'));
    const boxes = screen.getAllByTestId('group-greeting');
    expect(boxes.map((b) => b.getAttribute('placeholder'))).toEqual(['Group greeting 1...', 'Group greeting 2...']);
    fireEvent.change(boxes[1]!, { target: { value: 'two' } });
    fireEvent.click(screen.getByLabelText('Delete group greeting 1'));
    expect(held.reports.slice(-2)).toEqual([{ group_only_greetings: ['', 'two'] }, { group_only_greetings: ['two'] }]);
  });

  it('shows the preview of the selected greeting in JanitorAI mode', () => {
    show({ name: 'Ann', first_mes: 'first', alternate_greetings: ['a', '**second**'] }, 'v2', 'janitor');
    fireEvent.click(screen.getByRole('tab', { name: 'Alt 2' }));
    expect(screen.getByTestId('preview-bubble').innerHTML).toBe('<p><strong>second</strong></p>');
  });

  it('shows values of other kinds as text and keeps them until edited', () => {
    const { held } = show({ first_mes: 42, alternate_greetings: 'one greeting', mes_example: null } as unknown as Partial<CardRecord>);
    expect(box().value).toBe('42');
    expect(tabs()).toEqual(['First', 'Alt 1']);
    expect((screen.getByTestId('example-messages') as HTMLTextAreaElement).value).toBe('');
    expect(held.card.alternate_greetings).toBe('one greeting');
    fireEvent.click(screen.getByTestId('add-alternate-greeting'));
    expect(held.card.alternate_greetings).toEqual(['one greeting', '']);
  });
});

describe('copy', () => {
  beforeEach(() => vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] }));
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  const copyButton = (): HTMLElement => screen.getByTestId('copy-first-message');

  it('writes the current message and shows "Copied!" for 1.5 s after the last copy', async () => {
    const writeText = vi.fn(() => Promise.resolve());
    vi.stubGlobal('navigator', { ...navigator, clipboard: { writeText } });
    show({ first_mes: '', alternate_greetings: ['alt'] });
    await act(async () => fireEvent.click(copyButton()));
    expect(writeText).toHaveBeenLastCalledWith('');
    expect(copyButton().textContent).toBe('Copied!');
    act(() => vi.advanceTimersByTime(COPIED_MS - 500));
    fireEvent.click(screen.getByRole('tab', { name: 'Alt 1' }));
    await act(async () => fireEvent.click(copyButton()));
    expect(writeText).toHaveBeenLastCalledWith('alt');
    act(() => vi.advanceTimersByTime(COPIED_MS - 1));
    expect(copyButton().textContent).toBe('Copied!');
    act(() => vi.advanceTimersByTime(1));
    expect(copyButton().textContent).toBe('Copy');
  });

  it('shows nothing when the clipboard refuses', async () => {
    vi.stubGlobal('navigator', { ...navigator, clipboard: { writeText: () => Promise.reject(new Error('denied')) } });
    show({ first_mes: 'x' });
    await act(async () => fireEvent.click(copyButton()));
    expect(copyButton().textContent).toBe('Copy');
  });

  it('falls back to the copy command without the asynchronous clipboard', async () => {
    vi.stubGlobal('navigator', { ...navigator, clipboard: undefined });
    const copied: string[] = [];
    const execCommand = vi.fn((command: string) => {
      const field = document.querySelector('textarea[readonly]') as HTMLTextAreaElement;
      copied.push(`${command}:${field.value.slice(field.selectionStart, field.selectionEnd)}`);
      return true;
    });
    Object.defineProperty(document, 'execCommand', { value: execCommand, configurable: true });
    show({ first_mes: 'fallback text' });
    await act(async () => fireEvent.click(copyButton()));
    expect(copied).toEqual(['copy:fallback text']);
    expect(document.querySelectorAll('textarea').length).toBe(2);
    expect(copyButton().textContent).toBe('Copied!');
  });
});
