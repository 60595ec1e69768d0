// The first section of the card form: name, the V3 nickname, and either the JanitorAI bio,
// personality and scenario or the standard description, personality and scenario.

import { memo } from 'react';
import { BioEditor } from '../bio/BioEditor';
import type { ThemeId } from '../settings/settings';
import { FieldLabel } from '../settings/FieldLabel';
import { getJanitorField, savedAsHint } from './janitorFields';
import { sameSectionProps, type CardSectionProps, type EditorMode } from './sectionProps';
import { CaptionedTextArea, GreyTag, SectionBox, SectionHeading, TextInput, TWO_COLUMNS } from './ui';
import { asText } from './values';

/** The card's long texts edited in this section's counted boxes. */
type LongTextMember = 'description' | 'personality' | 'scenario';

export interface CharacterSectionProps extends CardSectionProps {
  readonly mode?: EditorMode;
  /** The settings' theme; only "janitor" matters here (the bio editor's JanitorAI colours). */
  readonly theme?: ThemeId;
}


function CharacterSectionView({ data, version, onChange, mode = 'standard', theme = 'default' }: CharacterSectionProps): React.JSX.Element {
  const janitor = mode === 'janitor';
  const v3 = version === 'v3';
  // A JanitorAI caption: the service's label over the card field it is saved in.
  const janitorCaption = (key: string, required: boolean): React.JSX.Element => {
    const row = getJanitorField(key);
    return (
      <FieldLabel required={required} hint={savedAsHint(row.cardField)}>
        {row.label}
      </FieldLabel>
    );
  };
  // A long text of the card; its Auto-grow key is the member's own name.
  const textArea = (member: LongTextMember, caption: React.JSX.Element, placeholder: string, rows: number): React.JSX.Element => (
    <CaptionedTextArea
      caption={caption}
      value={asText(data[member])}
      onChange={(text) => onChange({ [member]: text })}
      placeholder={placeholder}
      rows={rows}
      field={member}
      data-testid={`character-${member}`}
    />
  );
  // A one-line text of the card: `name` or `nickname`.
  const line = (member: 'name' | 'nickname', caption: React.JSX.Element, placeholder: string): React.JSX.Element => (
    <div>
      {caption}
      <TextInput
        value={asText(data[member])}
        onChange={(text) => onChange({ [member]: text })}
        placeholder={placeholder}
        testId={`character-${member}`}
      />
    </div>
  );
  const name = line(
    'name',
    <FieldLabel required hint={janitor ? savedAsHint(getJanitorField('name').cardField) : undefined}>
      Name
    </FieldLabel>,
    'Character name',
  );
  return (
    <SectionBox testId="character-section">
      <SectionHeading>{janitor ? 'Character' : 'Basic Information'}</SectionHeading>
      <div className="space-y-4">
        {v3 ? (
          <div className={TWO_COLUMNS} data-testid="name-row">
            {name}
            {line(
              'nickname',
              <FieldLabel>
                Nickname<GreyTag>(V3)</GreyTag>
              </FieldLabel>,
              'Display name (replaces {{char}})',
            )}
          </div>
        ) : (
          name
        )}
        {janitor ? (
          <>
            <div>
              {janitorCaption('bio', true)}
              <BioEditor
                value={asText(data.personality)}
                onChange={(personality) => onChange({ personality })}
                janitor={theme === 'janitor'}
              />
            </div>
            {textArea('description', janitorCaption('personality', true), getJanitorField('personality').placeholder, 6)}
          </>
        ) : (
          <>
            {textArea('description', <FieldLabel required>Description</FieldLabel>, 'Character description, background, and traits...', 6)}
            {textArea('personality', <FieldLabel>Personality</FieldLabel>, 'Character personality traits...', 3)}
          </>
        )}
        {textArea(
          'scenario',
          janitor ? janitorCaption('scenario', false) : <FieldLabel>Scenario</FieldLabel>,
          getJanitorField('scenario').placeholder,
          3,
        )}
      </div>
    </SectionBox>
  );
}

export const CharacterSection = memo(
  CharacterSectionView,
  sameSectionProps<CharacterSectionProps>(['name', 'nickname', 'personality', 'description', 'scenario']),
);
