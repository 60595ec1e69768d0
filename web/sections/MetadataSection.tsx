// Creator, character version, tags, creator notes and, in V3, sources and dates (V2 and V3 only).

import { memo, useId } from 'react';
import { DATE_INPUT_MAX, DATE_INPUT_MIN, dateInputValue, readDateInput } from './dates';
import { sameSectionProps, type CardSectionProps } from './sectionProps';
import { TagInput } from './TagInput';
import {
  Caption,
  CaptionedTextArea,
  GreyTag,
  INPUT_CLASSES,
  memberTextFields,
  SectionBox,
  SectionHeading,
  TextFieldRow,
  TWO_COLUMNS,
  type MemberTextField,
} from './ui';
import { asText, asTextItems } from './values';

/*
 * A date box's own text is transparent and its parts take the field text's grey. A part the user
 * has not set is drawn in a shade derived from the box's own text colour: WebKitGTK fills such a
 * part with today's date in grey, which reads as a set date, and with a transparent box colour it
 * stays blank, leaving only the separators. Chromium shows its own placeholders (mm/dd/yyyy) in
 * the parts' colour, as before.
 */
const DATE_CLASSES = `${INPUT_CLASSES.replace('text-gray-200', '')} text-transparent [&::-webkit-datetime-edit]:text-gray-200`;

interface DateFieldProps {
  readonly label: string;
  readonly stored: unknown;
  readonly onSet: (seconds: number | undefined) => void;
  readonly testId: string;
}

/** A local date-and-time input to the minute; a value outside the years 1 to 9999 is not stored. */
function DateField({ label, stored, onSet, testId }: DateFieldProps): React.JSX.Element {
  const id = useId();
  return (
    <div>
      <Caption htmlFor={id}>
        {label}
        <GreyTag>(V3)</GreyTag>
      </Caption>
      <input
        type="datetime-local"
        id={id}
        value={dateInputValue(stored)}
        min={DATE_INPUT_MIN}
        max={DATE_INPUT_MAX}
        onChange={(e) => {
          const edit = readDateInput(e.target.value);
          if (edit.kind === 'set') onSet(edit.seconds);
          else if (edit.kind === 'clear') onSet(undefined);
        }}
        data-testid={testId}
        className={DATE_CLASSES}
      />
    </div>
  );
}

/** Who made the card and its version. */
const CREATOR_FIELDS: readonly MemberTextField[] = [
  ['creator', 'Creator', 'Your name or handle', 'creator'],
  ['character_version', 'Version', '1.0', 'character-version'],
];

function MetadataSectionView({ data, version, onChange }: CardSectionProps): React.JSX.Element {
  const v3 = version === 'v3';
  return (
    <SectionBox testId="metadata-section" hidden={version !== 'v2' && !v3}>
      <SectionHeading>
        Metadata<GreyTag>(V2+)</GreyTag>
      </SectionHeading>
      <div className="space-y-4">
        <TextFieldRow
          testId="creator-row"
          fields={memberTextFields(data, (member, text) => onChange({ [member]: text }), CREATOR_FIELDS)}
        />
        <TagInput
          label="Tags"
          tags={asTextItems(data.tags)}
          onChange={(tags) => onChange({ tags })}
          placeholder="Add tags (press Enter)"
          testId="tags"
        />
        <div hidden={!v3}>
          <TagInput
            label={
              <>
                Source URLs<GreyTag>(V3)</GreyTag>
              </>
            }
            tags={asTextItems(data.source)}
            onChange={(source) => onChange({ source })}
            placeholder="Add source URL (press Enter)"
            testId="source"
          />
        </div>
        <CaptionedTextArea
          caption={<Caption help="Notes for users. Not included in prompts.">Creator Notes</Caption>}
          value={asText(data.creator_notes)}
          onChange={(creator_notes) => onChange({ creator_notes })}
          placeholder="Usage notes, recommendations, changelog..."
          rows={4}
          field="creatorNotes"
          data-testid="creator-notes"
        />
        {v3 && (
          <div className={TWO_COLUMNS} data-testid="dates-row">
            <DateField
              label="Creation Date"
              stored={data.creation_date}
              onSet={(creation_date) => onChange({ creation_date })}
              testId="creation-date"
            />
            <DateField
              label="Modification Date"
              stored={data.modification_date}
              onSet={(modification_date) => onChange({ modification_date })}
              testId="modification-date"
            />
          </div>
        )}
      </div>
    </SectionBox>
  );
}

export const MetadataSection = memo(
  MetadataSectionView,
  sameSectionProps<CardSectionProps>([
    'creator',
    'character_version',
    'tags',
    'source',
    'creator_notes',
    'creation_date',
    'modification_date',
  ]),
);
