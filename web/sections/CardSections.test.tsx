// The form draws only the section whose member changed: each section is memoised on the members
// it shows, and the lists get stable callbacks. Counted through the text boxes each section draws.
import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { useCallback, useState } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { CardSections } from '../app/slots';
import { createEmptyCard, createLorebookEntry, type CardRecord } from '../model/card';
import type { CountedTextAreaProps } from '../settings/CountedTextArea';
import type { ThemeId } from '../settings/settings';
import type { EditorMode } from './sectionProps';
import { mergePartial } from './testCard';

const draws = vi.hoisted(() => new Map<string, number>());
vi.mock('../settings/CountedTextArea', async (importOriginal) => {
  const original = await importOriginal<typeof import('../settings/CountedTextArea')>();
  return {
    CountedTextArea: (props: CountedTextAreaProps) => {
      const id = props['data-testid'] ?? 'unnamed';
      draws.set(id, (draws.get(id) ?? 0) + 1);
      return original.CountedTextArea(props);
    },
  };
});

const bioFlags = vi.hoisted(() => [] as boolean[]);
vi.mock('../bio/BioEditor', () => ({
  BioEditor: ({ janitor }: { janitor?: boolean }) => {
    bioFlags.push(janitor === true);
    return null;
  },
}));

interface RootProps {
  readonly initial: CardRecord;
  readonly mode?: EditorMode;
  readonly theme?: ThemeId;
}

let replaceCard: (card: CardRecord) => void = () => undefined;

function Root({ initial, mode = 'standard', theme = 'default' }: RootProps): React.JSX.Element {
  const [card, setCard] = useState(initial);
  replaceCard = setCard;
  const onChange = useCallback((partial: Partial<CardRecord>) => setCard((c) => mergePartial(c, partial)), []);
  return <CardSections card={card} version="v3" mode={mode} theme={theme} imageData={null} onChange={onChange} />;
}

const CARD: CardRecord = {
  ...createEmptyCard(),
  character_book: { extensions: {}, entries: [1, 2, 3].map((n) => ({ ...createLorebookEntry(n), content: `entry ${n}` })) },
};

describe('drawing on a keystroke', () => {
  beforeEach(() => draws.clear());

  it.each<[string, string, readonly string[]]>([
    ['character-description', 'x', ['character-description', 'character-personality', 'character-scenario']],
    ['system-prompt', 'x', ['system-prompt', 'post-history-instructions']],
    ['creator-notes', 'x', ['creator-notes']],
    ['first-message-input', 'x', ['first-message-input', 'example-messages']],
  ])('typing in %s draws only its own section', (testId, text, redrawn) => {
    render(<Root initial={CARD} />);
    fireEvent.click(screen.getByTestId('lorebook-header'));
    draws.clear();
    fireEvent.change(screen.getByTestId(testId), { target: { value: text } });
    expect([...draws.keys()].sort()).toEqual([...redrawn].sort());
  });

  it('typing in one lorebook entry draws that entry only', () => {
    render(<Root initial={CARD} />);
    fireEvent.click(screen.getByTestId('lorebook-header'));
    draws.clear();
    fireEvent.change(screen.getAllByTestId('entry-content')[1]!, { target: { value: 'changed' } });
    expect(Object.fromEntries(draws)).toEqual({ 'entry-content': 1 });
    expect((screen.getAllByTestId('entry-content') as HTMLTextAreaElement[]).map((b) => b.value)).toEqual([
      'entry 1',
      'changed',
      'entry 3',
    ]);
  });
});

describe('bio editor colours', () => {
  it.each<[EditorMode, ThemeId, boolean[]]>([
    ['janitor', 'janitor', [true]],
    ['janitor', 'christmas', [false]],
    ['standard', 'janitor', []],
  ])('%s mode with the %s theme', (mode, theme, flags) => {
    bioFlags.length = 0;
    render(<Root initial={createEmptyCard()} mode={mode} theme={theme} />);
    expect(bioFlags).toEqual(flags);
  });
});

describe('view state across a replaced card', () => {
  it('keeps typed tag text, the open panels and the selected tab', () => {
    render(<Root initial={{ ...createEmptyCard(), alternate_greetings: ['a', 'b'], character_book: { entries: [] } }} />);
    fireEvent.change(within(screen.getByTestId('tags')).getByRole('textbox'), { target: { value: 'half typed' } });
    fireEvent.click(screen.getByRole('tab', { name: 'Alt 2' }));
    fireEvent.click(screen.getByTestId('lorebook-header'));
    fireEvent.click(screen.getByTestId('assets-header'));
    act(() => replaceCard({ ...createEmptyCard(), name: 'Other', alternate_greetings: ['x', 'y', 'z'], character_book: { entries: [] } }));
    expect((within(screen.getByTestId('tags')).getByRole('textbox') as HTMLInputElement).value).toBe('half typed');
    expect(screen.getByRole('tab', { selected: true }).textContent).toBe('Alt 2');
    expect((screen.getByTestId('first-message-input') as HTMLTextAreaElement).value).toBe('y');
    expect(screen.getByText('Book Name')).toBeInTheDocument();
    expect(screen.getByText('No assets. Add icons, backgrounds, emotions, or other media.')).toBeInTheDocument();
  });
});
