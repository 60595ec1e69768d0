// The first section of the card form: name, the V3 nickname, and either the JanitorAI bio,
// personality and scenario or the standard description, personality and scenario.

import { memo } from 'react';
import { BioEditor } from '../bio/BioEditor';
import type { ThemeId } from '../settings/settings';
import { CountedTextArea } from '../settings/CountedTextArea';
import { FieldLabel } from '../settings/FieldLabel';
import { getJanitorField, savedAsHint } from './janitorFields';
import { sameSectionProps, type CardSectionProps, type EditorMode } from './sectionProps';
import { GreyTag, SectionBox, SectionHeading, TextInput, TWO_COLUMNS } from './ui';
import { asText } from './values';

export interface CharacterSectionProps extends CardSectionProps {
  readonly mode?: EditorMode;
  /** The settings' theme; only "janitor" matters here (the bio editor's JanitorAI colours). */
  readonly theme?: ThemeId;
}


function CharacterSectionView({ data, version, onChange, mode = 'standard', theme = 'default' }: CharacterSectionProps): React.JSX.Element {
  const janitor = mode === 'janitor';
  const v3 = version === 'v3';
  const name = (
    <div>
      <FieldLabel required hint={janitor ? savedAsHint(getJanitorField('name').cardField) : undefined}>
        Name
      </FieldLabel>
      <TextInput
        value={asText(data.name)}
        onChange={(name) => onChange({ name })}
        placeholder="Character name"
        testId="character-name"
      />
    </div>
  );
  return (
    <SectionBox testId="character-section">
      <SectionHeading>{janitor ? 'Character' : 'Basic Information'}</SectionHeading>
      <div className="space-y-4">
        {v3 ? (
          <div className={TWO_COLUMNS} data-testid="name-row">
            {name}
            <div>
              <FieldLabel>
                Nickname<GreyTag>(V3)</GreyTag>
              </FieldLabel>
              <TextInput
                value={asText(data.nickname)}
                onChange={(nickname) => onChange({ nickname })}
                placeholder="Display name (replaces {{char}})"
                testId="character-nickname"
              />
            </div>
          </div>
        ) : (
          name
        )}
        {janitor ? (
          <>
            <div>
              <FieldLabel required hint={savedAsHint(getJanitorField('bio').cardField)}>
                {getJanitorField('bio').label}
              </FieldLabel>
              <BioEditor
                value={asText(data.personality)}
                onChange={(personality) => onChange({ personality })}
                janitor={theme === 'janitor'}
              />
            </div>
            <div>
              <FieldLabel required hint={savedAsHint(getJanitorField('personality').cardField)}>
                {getJanitorField('personality').label}
              </FieldLabel>
              <CountedTextArea
                value={asText(data.description)}
                onChange={(description) => onChange({ description })}
                placeholder={getJanitorField('personality').placeholder}
                rows={6}
                field="description"
                data-testid="character-description"
              />
            </div>
          </>
        ) : (
          <>
            <div>
              <FieldLabel required>Description</FieldLabel>
              <CountedTextArea
                value={asText(data.description)}
                onChange={(description) => onChange({ description })}
                placeholder="Character description, background, and traits..."
                rows={6}
                field="description"
                data-testid="character-description"
              />
            </div>
            <div>
              <FieldLabel>Personality</FieldLabel>
              <CountedTextArea
                value={asText(data.personality)}
                onChange={(personality) => onChange({ personality })}
                placeholder="Character personality traits..."
                rows={3}
                field="personality"
                data-testid="character-personality"
              />
            </div>
          </>
        )}
        <div>
          <FieldLabel hint={janitor ? savedAsHint(getJanitorField('scenario').cardField) : undefined}>Scenario</FieldLabel>
          <CountedTextArea
            value={asText(data.scenario)}
            onChange={(scenario) => onChange({ scenario })}
            placeholder={getJanitorField('scenario').placeholder}
            rows={3}
            field="scenario"
            data-testid="character-scenario"
          />
        </div>
      </div>
    </SectionBox>
  );
}

export const CharacterSection = memo(
  CharacterSectionView,
  sameSectionProps<CharacterSectionProps>(['name', 'nickname', 'personality', 'description', 'scenario']),
);
