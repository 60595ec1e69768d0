// A card restored from storage keeps present members of other shapes as stored. Every section in
// every layout and mode must still draw such a card, showing each value in a readable way.
import { render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { CardSections } from '../app/slots';
import { completeStoredCard } from '../app/storedCard';
import { CARD_LAYOUTS } from '../model/card';

const ODD_CARD = completeStoredCard({
  name: 42,
  description: ['x'],
  personality: null,
  first_mes: { a: 1 },
  alternate_greetings: 'one',
  group_only_greetings: [1, null],
  tags: ['x', 3, null, { a: 1 }],
  source: 'https://example.org',
  creator_notes_multilingual: 'x',
  extensions: [1],
  assets: ['x', 5, { type: 'emotion', uri: 7 }],
  character_book: 'not a book',
  nickname: true,
});

describe('sections given stored values of other shapes', () => {
  it.each(CARD_LAYOUTS.flatMap((version) => (['standard', 'janitor'] as const).map((mode) => [version, mode] as const)))(
    'draw a %s card in %s mode',
    (version, mode) => {
      render(<CardSections card={ODD_CARD} version={version} mode={mode} theme="default" imageData={null} onChange={() => undefined} />);
      expect(screen.getByTestId('character-name')).toHaveValue('42');
      expect(screen.getAllByTestId('tag-chip').map((chip) => chip.textContent)).toEqual(
        expect.arrayContaining([expect.stringContaining('x'), expect.stringContaining('3')]),
      );
    },
  );
});
