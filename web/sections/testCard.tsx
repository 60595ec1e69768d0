// Test helper: a card held in state the way the editor root holds it, so a section under test
// receives every change it reports, and the reports themselves for checking.

import { useCallback, useState, type ReactNode } from 'react';
import { createEmptyCard, type CardLayout, type CardRecord } from '../model/card';

export interface HeldCard {
  card: CardRecord;
  readonly reports: Partial<CardRecord>[];
}

/** Merges a partial card as the root does: a member given as undefined is removed. */
export function mergePartial(card: CardRecord, partial: Partial<CardRecord>): CardRecord {
  const next: Record<string, unknown> = { ...card, ...partial };
  for (const [member, value] of Object.entries(partial)) if (value === undefined) delete next[member];
  return next as CardRecord;
}

export interface CardHolderProps {
  readonly initial: Partial<CardRecord> | Record<string, unknown>;
  readonly version: CardLayout;
  readonly held: HeldCard;
  readonly children: (card: CardRecord, version: CardLayout, onChange: (partial: Partial<CardRecord>) => void) => ReactNode;
}

/** Holds the card; `held.card` always shows the newest one. */
export function CardHolder({ initial, version, held, children }: CardHolderProps): ReactNode {
  const [card, setCard] = useState<CardRecord>(() => ({ ...createEmptyCard(), ...initial }) as CardRecord);
  held.card = card;
  const onChange = useCallback(
    (partial: Partial<CardRecord>) => {
      held.reports.push(partial);
      setCard((current) => {
        const next = mergePartial(current, partial);
        held.card = next;
        return next;
      });
    },
    [held],
  );
  return children(card, version, onChange);
}

export const newHeld = (): HeldCard => ({ card: createEmptyCard(), reports: [] });
