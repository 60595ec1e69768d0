// The collapsible editor of one lorebook entry.

import { memo, useId, useState } from 'react';
import type { CardLayout } from '../model/card';
import type { JsonValue } from '../model/json';
import { CountedTextArea } from '../settings/CountedTextArea';
import { FieldLabel } from '../settings/FieldLabel';
import { entryObject, entryTitle } from './lorebook';
import { TagInput } from './TagInput';
import {
  Checkbox,
  GreyTag,
  HeaderToggle,
  INPUT_CLASSES,
  memberTextFields,
  SMALL_BUTTON,
  TextField,
  TextFieldRow,
  THREE_COLUMNS,
  type MemberTextField,
} from './ui';
import { asFiniteNumber, asText, asTextItems, leadingInteger, withMember } from './values';

export interface LorebookEntryEditorProps {
  /** One entry of the book, as found. */
  readonly entry: JsonValue;
  readonly version: CardLayout;
  /** Called with the whole new entry after each edit. */
  readonly onChange: (entry: JsonValue) => void;
  readonly onDelete: () => void;
  /** The open flag, when the caller keeps it; otherwise the editor keeps its own (starting open). */
  readonly open?: boolean;
  readonly onToggle?: () => void;
  /** The entry's place in the list, counted from 0; names an entry that has neither name nor id. */
  readonly index?: number;
}

/**
 * A book may hold hundreds of open entries. The browser skips style, layout, paint and hit tests of
 * entries off screen (keeping the size it last saw), so a keystroke anywhere in the form does not
 * pay for every entry on each frame.
 */
const OFF_SCREEN_SKIP = '[content-visibility:auto] [contain-intrinsic-size:auto_480px]';

/** The entry's own texts. */
const ENTRY_TEXT_FIELDS: readonly MemberTextField[] = [
  ['name', 'Entry Name', 'Optional identifier', 'entry-name'],
  ['comment', 'Comment', 'Internal note', 'entry-comment'],
];

/** Priority and insertion order: what each shows while absent; an emptied field stores 0. */
const ORDER_FIELDS = [
  ['priority', 'Priority', '10', 'entry-priority'],
  ['insertion_order', 'Insertion Order', '', 'entry-insertion-order'],
] as const;

const numberText = (value: unknown, absent: string): string => {
  if (value === undefined) return absent;
  const number = asFiniteNumber(value);
  return number === undefined ? '' : String(number);
};

export function LorebookEntryEditor({
  entry,
  version,
  onChange,
  onDelete,
  open: openProp,
  onToggle,
  index = 0,
}: LorebookEntryEditorProps): React.JSX.Element {
  const [ownOpen, setOwnOpen] = useState(true);
  const open = openProp ?? ownOpen;
  const toggle = onToggle ?? (() => setOwnOpen((o) => !o));
  const record = entryObject(entry);
  const set = (member: string, value: JsonValue): void => onChange(withMember(record, member, value) as JsonValue);
  const selective = record.selective === true;
  // A list of keys (an empty list when absent). With regular expressions, "," is typed as a
  // character; only a layout that shows "Use Regex" lets the flag change that, so elsewhere "," commits.
  const regex = version === 'v3' && record.use_regex === true;
  const positionId = useId();
  const keyList = (member: string, label: string, placeholder: string, testId: string): React.JSX.Element => (
    <TagInput
      label={label}
      tags={asTextItems(record[member])}
      onChange={(keys) => set(member, keys)}
      placeholder={placeholder}
      regex={regex}
      testId={testId}
    />
  );

  return (
    <div data-testid="lorebook-entry" className={`rounded-lg border border-gray-700 bg-gray-900 ${OFF_SCREEN_SKIP}`}>
      <div
        data-testid="lorebook-entry-header"
        className="flex cursor-pointer items-center gap-2 px-3 py-2 select-none"
        onClick={toggle}
      >
        <HeaderToggle expanded={open}>
          <span className="min-w-0 flex-1 truncate text-sm font-medium text-gray-200">{entryTitle(entry, index)}</span>
        </HeaderToggle>
        <Checkbox checked={record.enabled !== false} onChange={(enabled) => set('enabled', enabled)} testId="entry-enabled">
          Enabled
        </Checkbox>
        <button
          type="button"
          className={SMALL_BUTTON}
          onClick={(e) => {
            e.stopPropagation();
            onDelete();
          }}
        >
          Delete
        </button>
      </div>
      {open && (
        <div className="space-y-4 border-t border-gray-700 p-3">
          <TextFieldRow fields={memberTextFields(record, set, ENTRY_TEXT_FIELDS)} />
          {keyList('keys', 'Trigger Keys', 'Add trigger keys (press Enter)', 'entry-keys')}
          <div>
            <FieldLabel>Content</FieldLabel>
            <CountedTextArea
              value={asText(record.content)}
              onChange={(content) => set('content', content)}
              rows={4}
              placeholder="Content to insert when triggered..."
              field="lorebookContent"
              data-testid="entry-content"
            />
          </div>
          <div className={THREE_COLUMNS}>
            {ORDER_FIELDS.map(([member, label, absent, testId]) => (
              <TextField
                key={member}
                label={label}
                type="number"
                value={numberText(record[member], absent)}
                onChange={(text) => set(member, leadingInteger(text) ?? 0)}
                keepUnfinished
                testId={testId}
              />
            ))}
            <div>
              <FieldLabel htmlFor={positionId}>Position</FieldLabel>
              <select
                id={positionId}
                value={record.position === 'after_char' ? 'after_char' : 'before_char'}
                onChange={(e) => set('position', e.target.value)}
                data-testid="entry-position"
                className={INPUT_CLASSES}
              >
                <option value="before_char">Before Character</option>
                <option value="after_char">After Character</option>
              </select>
            </div>
          </div>
          <div className="flex flex-wrap gap-4">
            <Checkbox checked={record.case_sensitive === true} onChange={(v) => set('case_sensitive', v)} testId="entry-case-sensitive">
              Case Sensitive
            </Checkbox>
            <Checkbox checked={selective} onChange={(v) => set('selective', v)} testId="entry-selective">
              Selective
            </Checkbox>
            <Checkbox checked={record.constant === true} onChange={(v) => set('constant', v)} testId="entry-constant">
              Constant (Always Active)
            </Checkbox>
            {version === 'v3' && (
              <Checkbox checked={record.use_regex === true} onChange={(v) => set('use_regex', v)} testId="entry-use-regex">
                Use Regex<GreyTag>(V3)</GreyTag>
              </Checkbox>
            )}
          </div>
          {selective &&
            keyList('secondary_keys', 'Secondary Keys (for selective mode)', 'Add secondary keys (press Enter)', 'entry-secondary-keys')}
        </div>
      )}
    </div>
  );
}

interface EntryRowProps {
  readonly entry: JsonValue;
  readonly index: number;
  readonly entryKey: string;
  readonly version: CardLayout;
  readonly open: boolean;
  readonly onEntryChange: (index: number, entry: JsonValue) => void;
  readonly onEntryDelete: (index: number) => void;
  readonly onToggle: (entryKey: string) => void;
}

/** One entry in the book's list; redrawn only when its own entry, place or open flag changes. */
export const LorebookEntryRow = memo(function LorebookEntryRow({
  entry,
  index,
  entryKey,
  version,
  open,
  onEntryChange,
  onEntryDelete,
  onToggle,
}: EntryRowProps): React.JSX.Element {
  return (
    <LorebookEntryEditor
      entry={entry}
      index={index}
      version={version}
      open={open}
      onToggle={() => onToggle(entryKey)}
      onChange={(next) => onEntryChange(index, next)}
      onDelete={() => onEntryDelete(index)}
    />
  );
});
