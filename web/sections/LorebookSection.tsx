// The last section of the card form: the card's lorebook (V2 and V3), its own fields and the list
// of entries.

import { memo, useCallback, useRef, useState } from 'react';
import { confirmAction } from '../cardfiles/save';
import { asCharacterBook, createCharacterBook, type CardLayout, type CharacterBook } from '../model/card';
import type { JsonValue } from '../model/json';
import { useGrowthFlush } from '../settings/useAutoGrow';
import { addEntry, bookEntries, deleteEntry, EntryRecordKeys, entryKeys, replaceEntry } from './lorebook';
import { LorebookEntryRow } from './LorebookEntryEditor';
import {
  ACCENT_BUTTON,
  Checkbox,
  memberTextFields,
  PanelHeader,
  SectionBox,
  SMALL_BUTTON,
  TextField,
  TextFieldRow,
  THREE_COLUMNS,
  type MemberTextField,
} from './ui';
import { asFiniteNumber, leadingInteger, withMember, withoutMember } from './values';

export interface LorebookSectionProps {
  /** The card's `character_book` as held (any JSON value), or nothing. */
  readonly book: JsonValue | undefined;
  readonly version: CardLayout;
  /** The whole new book after each edit, or undefined when the book is removed. */
  readonly onChange: (book: CharacterBook | undefined) => void;
}

/** The book's own texts; an emptied field stores the empty text. */
const BOOK_TEXT_FIELDS: readonly MemberTextField[] = [
  ['name', 'Book Name', 'Optional name', 'book-name'],
  ['description', 'Description', 'Optional description', 'book-description'],
];

/** The book's two optional whole numbers: absent stands for the chat application's default. */
const COUNT_FIELDS = [
  ['scan_depth', 'Scan Depth', 'book-scan-depth'],
  ['token_budget', 'Token Budget', 'book-token-budget'],
] as const;

const countText = (n: number): string => `${n} ${n === 1 ? 'entry' : 'entries'}`;

/** The question asked before a book with entries is removed. */
export function removeBookQuestion(entryCount: number): string {
  return `Remove the lorebook and its ${countText(entryCount)}? This cannot be undone.`;
}

function LorebookSectionView({ book: held, version, onChange }: LorebookSectionProps): React.JSX.Element {
  const [expanded, setExpanded] = useState(false);
  // Entry editors that the user closed, by entry key (new entries start open).
  const [closed, setClosed] = useState<ReadonlySet<string>>(() => new Set());
  // Entries without a usable id keep their view state by record, carried along their edits.
  const [records] = useState(() => new EntryRecordKeys());
  // The content boxes of entries drawn together (the panel opening) grow together.
  useGrowthFlush();

  // A value that is no object (a text, a list, null) is shown as no book; it stays as held until
  // the user adds a book.
  const book = asCharacterBook(held);

  // Entry callbacks stay the same across draws, so unchanged entries are not drawn again; they
  // read the newest book from here.
  const latest = useRef({ book, onChange });
  latest.current = { book, onChange };
  const report = useCallback((next: CharacterBook | undefined): void => {
    latest.current = { ...latest.current, book: next };
    latest.current.onChange(next);
  }, []);
  const onEntryChange = useCallback(
    (index: number, entry: JsonValue): void => {
      const current = latest.current.book;
      if (!current) return;
      records.carry(bookEntries(current)[index], entry);
      report(replaceEntry(current, index, entry));
    },
    [report, records],
  );
  const onEntryDelete = useCallback(
    (index: number): void => {
      const current = latest.current.book;
      if (current) report(deleteEntry(current, index));
    },
    [report],
  );
  const onToggle = useCallback((key: string): void => {
    setClosed((before) => {
      const after = new Set(before);
      if (!after.delete(key)) after.add(key);
      return after;
    });
  }, []);

  const entries = book ? bookEntries(book) : [];
  const keys = entryKeys(entries, records);
  const open = book !== undefined && expanded;

  const setMember = (member: string, value: JsonValue): void => {
    if (book) report(withMember(book, member, value));
  };
  const setCount = (member: 'scan_depth' | 'token_budget', text: string): void => {
    if (!book) return;
    const value = leadingInteger(text);
    report(value === undefined ? withoutMember(book, member) : withMember(book, member, value));
  };
  const add = (): void => {
    if (!book) return;
    const next = addEntry(book);
    const newKey = entryKeys(bookEntries(next), records).at(-1);
    setClosed((before) => {
      if (newKey === undefined || !before.has(newKey)) return before;
      const after = new Set(before);
      after.delete(newKey);
      return after;
    });
    report(next);
  };
  const remove = async (): Promise<void> => {
    if (entries.length > 0 && !(await confirmAction(removeBookQuestion(entries.length)))) return;
    setExpanded(false);
    latest.current.onChange(undefined);
  };

  return (
    <SectionBox testId="lorebook-section" hidden={version !== 'v2' && version !== 'v3'}>
      <PanelHeader
        testId="lorebook-header"
        expanded={book ? open : undefined}
        onToggle={() => {
          if (book) setExpanded((e) => !e);
        }}
        title="Character Book / Lorebook"
        tag="(V2+)"
        count={book ? countText(entries.length) : undefined}
        countTestId="lorebook-count"
      >
        {book ? (
          <button type="button" data-testid="remove-lorebook" className={SMALL_BUTTON} onClick={() => void remove()}>
            Remove
          </button>
        ) : (
          <button
            type="button"
            data-testid="add-lorebook"
            className={ACCENT_BUTTON}
            onClick={() => {
              setExpanded(true);
              report(createCharacterBook());
            }}
          >
            + Add Character Book
          </button>
        )}
      </PanelHeader>
      {open && book && (
        <div className="mt-4 space-y-4">
          <TextFieldRow fields={memberTextFields(book, setMember, BOOK_TEXT_FIELDS)} />
          <div className={`${THREE_COLUMNS} items-end`}>
            {COUNT_FIELDS.map(([member, label, testId]) => (
              <TextField
                key={member}
                label={label}
                type="number"
                value={String(asFiniteNumber(book[member]) ?? '')}
                onChange={(text) => setCount(member, text)}
                placeholder="Default"
                testId={testId}
              />
            ))}
            <div className="pb-2">
              <Checkbox
                checked={book.recursive_scanning === true}
                onChange={(on) => setMember('recursive_scanning', on)}
                testId="book-recursive-scanning"
              >
                Recursive Scanning
              </Checkbox>
            </div>
          </div>
          <div className="border-t border-gray-700 pt-4">
            <div className="mb-3 flex items-center justify-between">
              <h3 className="text-base font-medium text-gray-200">Entries</h3>
              <button type="button" data-testid="add-lorebook-entry" className={ACCENT_BUTTON} onClick={add}>
                + Add Entry
              </button>
            </div>
            {entries.length === 0 ? (
              <p className="text-center text-sm text-gray-500 italic">No entries yet. Add an entry to define lorebook content.</p>
            ) : (
              <div className="space-y-3">
                {entries.map((entry, index) => (
                  <LorebookEntryRow
                    key={keys[index]}
                    entry={entry}
                    index={index}
                    entryKey={keys[index]!}
                    version={version}
                    open={!closed.has(keys[index]!)}
                    onEntryChange={onEntryChange}
                    onEntryDelete={onEntryDelete}
                    onToggle={onToggle}
                  />
                ))}
              </div>
            )}
          </div>
        </div>
      )}
    </SectionBox>
  );
}

export const LorebookSection = memo(LorebookSectionView);
