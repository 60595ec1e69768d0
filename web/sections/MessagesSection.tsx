// The second section of the card form: the opening message with its alternate greetings in a
// strip of tabs, Copy, the first-message preview in JanitorAI mode, the example messages and, in
// V3, the group-chat greetings.

import { memo, useEffect, useRef, useState } from 'react';
import { CountedTextArea } from '../settings/CountedTextArea';
import { FieldLabel } from '../settings/FieldLabel';
import { copyText } from './clipboard';
import { FirstMessagePreview } from './FirstMessagePreview';
import { getJanitorField, savedAsHint } from './janitorFields';
import { sameSectionProps, type CardSectionProps, type EditorMode } from './sectionProps';
import { CaptionedTextArea, GreyTag, SectionBox, SectionHeading, SMALL_BUTTON, TitledButton } from './ui';
import { asText, asTextItems } from './values';

export interface MessagesSectionProps extends CardSectionProps {
  readonly mode?: EditorMode;
  /** The portrait data URL, for the preview. */
  readonly imageData?: string | null;
}

/** How long "Copied!" shows after a copy. */
export const COPIED_MS = 1500;

const STANDARD_EXAMPLE_PLACEHOLDER = ['Example conversation format:', '<START>', '{{user}}: Hello!', '{{char}}: Hi there!'].join('\n');

const without = (list: readonly string[], index: number): string[] => list.filter((_item, i) => i !== index);
const replaced = (list: readonly string[], index: number, text: string): string[] =>
  list.map((item, i) => (i === index ? text : item));

function MessagesSectionView({ data, version, onChange, mode = 'standard', imageData = null }: MessagesSectionProps): React.JSX.Element {
  const janitor = mode === 'janitor';
  const alternates = asTextItems(data.alternate_greetings);
  const n = alternates.length;

  const [selected, setSelected] = useState(0);
  const [turnedOn, setTurnedOn] = useState(() => n > 0);
  const [turnedOff, setTurnedOff] = useState(false);
  const [copied, setCopied] = useState(false);
  const copiedTimer = useRef<number | undefined>(undefined);
  useEffect(() => () => window.clearTimeout(copiedTimer.current), []);

  const allowed = version !== 'v1';
  const shown = allowed && !turnedOff && (n > 0 || turnedOn);
  const current = shown ? Math.min(selected, n) : 0;
  const message = current === 0 ? asText(data.first_mes) : (alternates[current - 1] ?? '');

  const editMessage = (text: string): void => {
    if (current === 0) onChange({ first_mes: text });
    else onChange({ alternate_greetings: replaced(alternates, current - 1, text) });
  };

  const addAlternate = (): void => {
    onChange({ alternate_greetings: [...alternates, ''] });
    setSelected(n + 1);
    setTurnedOn(true);
    setTurnedOff(false);
  };

  const removeAlternate = (): void => {
    onChange({ alternate_greetings: without(alternates, current - 1) });
    setSelected(current - 1);
  };

  const toggleAlternates = (checked: boolean): void => {
    if (!checked) {
      setTurnedOff(true);
      setTurnedOn(false);
      setSelected(0);
      return;
    }
    setTurnedOff(false);
    setTurnedOn(true);
    if (n === 0) {
      onChange({ alternate_greetings: [''] });
      setSelected(1);
    }
  };

  const copy = (): void => {
    copyText(message).then(
      () => {
        setCopied(true);
        window.clearTimeout(copiedTimer.current);
        copiedTimer.current = window.setTimeout(() => setCopied(false), COPIED_MS);
      },
      () => undefined, // a refused write shows nothing
    );
  };

  const groups = asTextItems(data.group_only_greetings);

  return (
    <SectionBox testId="messages-section">
      <SectionHeading>Messages</SectionHeading>
      <div className="space-y-4">
        <div>
          <div className="flex flex-wrap items-start justify-between gap-2">
            <FieldLabel required hint={janitor ? savedAsHint(getJanitorField('firstMessage').cardField) : undefined}>
              First Message
            </FieldLabel>
            <div className="flex items-center gap-3">
              {allowed && (
                <label className="inline-flex cursor-pointer items-center gap-2 text-sm text-gray-300">
                  <input
                    type="checkbox"
                    checked={shown}
                    onChange={(e) => toggleAlternates(e.target.checked)}
                    data-testid="toggle-alternate-greetings"
                    className="h-4 w-4 accent-orange-500"
                  />
                  Multiple first messages
                  <GreyTag>{version === 'v1x' ? '(V1 Exp)' : '(V2+)'}</GreyTag>
                </label>
              )}
              <TitledButton label="Copy the current message" testId="copy-first-message" onClick={copy}>
                {copied ? 'Copied!' : 'Copy'}
              </TitledButton>
            </div>
          </div>
          {shown && (
            <div
              role="tablist"
              aria-label="First messages"
              data-testid="message-tabs"
              className="mb-2 flex gap-1 overflow-x-auto pb-1"
            >
              {['First', ...alternates.map((_a, i) => `Alt ${i + 1}`)].map((label, index) => (
                <button
                  key={index}
                  type="button"
                  role="tab"
                  aria-selected={index === current}
                  onClick={() => setSelected(index)}
                  className={
                    'shrink-0 rounded-md border px-3 py-1 text-sm whitespace-nowrap transition-colors ' +
                    (index === current
                      ? 'border-orange-500 bg-gray-700 text-gray-100'
                      : 'border-gray-700 bg-gray-800 text-gray-400 hover:bg-gray-600')
                  }
                >
                  {label}
                </button>
              ))}
              <TitledButton
                label="Add alternate greeting"
                testId="add-alternate-greeting"
                onClick={addAlternate}
                className="shrink-0 rounded-md border border-dashed border-gray-600 px-3 py-1 text-sm text-gray-400 hover:text-orange-300"
              >
                +
              </TitledButton>
            </div>
          )}
          <div className="flex items-start gap-2">
            <div className="min-w-0 flex-1">
              <CountedTextArea
                value={message}
                onChange={editMessage}
                placeholder={current === 0 ? getJanitorField('firstMessage').placeholder : `Alternate greeting ${current}...`}
                rows={5}
                field="firstMessage"
                data-testid="first-message-input"
              />
            </div>
            {shown && current !== 0 && (
              <TitledButton label="Remove this alternate greeting" testId="remove-alternate-greeting" onClick={removeAlternate}>
                Remove
              </TitledButton>
            )}
          </div>
          {janitor && (
            <FirstMessagePreview message={message} characterName={asText(data.name)} imageData={imageData} className="mt-3" />
          )}
          {shown && version === 'v1x' && (
            <p data-testid="alternate-greetings-warning" className="mt-2 text-sm text-amber-400">
              These will <strong>NOT</strong> import into JanitorAI. They are saved inside the PNG for Quorvel — use Copy
              to paste each one into JanitorAI manually.
            </p>
          )}
          {shown && janitor && (version === 'v2' || version === 'v3') && (
            <p data-testid="alternate-greetings-warning" className="mt-2 text-sm text-amber-400">
              JanitorAI only imports V1 cards, so these will not import. Use Copy to paste them manually.
            </p>
          )}
          {version === 'v1' && janitor && (
            <p className="mt-2 text-sm text-gray-500">Need multiple first messages? Switch to V1 Exp in Settings → Advanced.</p>
          )}
        </div>
        <CaptionedTextArea
          caption={
            <FieldLabel hint={janitor ? savedAsHint(getJanitorField('exampleMessages').cardField) : undefined}>
              Example Messages
            </FieldLabel>
          }
          value={asText(data.mes_example)}
          onChange={(mes_example) => onChange({ mes_example })}
          placeholder={janitor ? getJanitorField('exampleMessages').placeholder : STANDARD_EXAMPLE_PLACEHOLDER}
          rows={6}
          monospace
          field="exampleMessages"
          data-testid="example-messages"
        />
        {version === 'v3' && (
          <div data-testid="group-greetings">
            <div className="mb-2 flex items-center justify-between gap-2">
              <FieldLabel>
                Group Chat Greetings<GreyTag>(V3)</GreyTag>
              </FieldLabel>
              <button
                type="button"
                className={SMALL_BUTTON}
                onClick={() => onChange({ group_only_greetings: [...groups, ''] })}
              >
                + Add Group Greeting
              </button>
            </div>
            {groups.length === 0 ? (
              <p className="text-sm text-gray-500 italic">No group chat greetings. Add greetings specifically for group chats.</p>
            ) : (
              <div className="space-y-2">
                {groups.map((greeting, index) => (
                  <div key={index} className="relative">
                    <CountedTextArea
                      value={greeting}
                      onChange={(text) => onChange({ group_only_greetings: replaced(groups, index, text) })}
                      placeholder={`Group greeting ${index + 1}...`}
                      rows={3}
                      field="firstMessage"
                      className="pr-8"
                      data-testid="group-greeting"
                    />
                    <button
                      type="button"
                      aria-label={`Delete group greeting ${index + 1}`}
                      className="absolute top-1 right-2 text-gray-500 hover:text-orange-300"
                      onClick={() => onChange({ group_only_greetings: without(groups, index) })}
                    >
                      ×
                    </button>
                  </div>
                ))}
              </div>
            )}
          </div>
        )}
      </div>
    </SectionBox>
  );
}

export const MessagesSection = memo(
  MessagesSectionView,
  sameSectionProps<MessagesSectionProps>(['first_mes', 'alternate_greetings', 'mes_example', 'group_only_greetings', 'name']),
);
