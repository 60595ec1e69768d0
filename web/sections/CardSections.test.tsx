// The form draws only the section whose member changed: each section is memoised on the members
// it shows, and the lists get stable callbacks. Counted through the text boxes each section draws.
import { fireEvent, render, screen } from '@testing-library/react';
import { useCallback, useState } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { CardSections } from '../app/slots';
import { createEmptyCard, createLorebookEntry, type CardRecord } from '../model/card';
import type { CountedTextAreaProps } from '../settings/CountedTextArea';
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

function Root({ initial }: { initial: CardRecord }): React.JSX.Element {
  const [card, setCard] = useState(initial);
  const onChange = useCallback((partial: Partial<CardRecord>) => setCard((c) => mergePartial(c, partial)), []);
  return <CardSections card={card} version="v3" mode="standard" theme="default" imageData={null} onChange={onChange} />;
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
