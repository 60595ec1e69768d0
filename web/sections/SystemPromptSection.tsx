// The card's own system prompt and post-history instructions (V2 and V3 only).

import { memo } from 'react';
import type { AutoGrowKey } from '../settings/settings';
import { sameSectionProps, type CardSectionProps } from './sectionProps';
import { Caption, CaptionedTextArea, GreyTag, SectionBox, SectionHeading } from './ui';
import { asText } from './values';

interface PromptField {
  readonly member: 'system_prompt' | 'post_history_instructions';
  readonly caption: string;
  readonly help: string;
  readonly placeholder: string;
  readonly rows: number;
  readonly field: AutoGrowKey;
  readonly testId: string;
}

/** The two prompts, top to bottom; both are edited in monospace. */
const PROMPT_FIELDS: readonly PromptField[] = [
  {
    member: 'system_prompt',
    caption: 'System Prompt',
    help: 'Replaces the global system prompt. Use {{original}} to include the default prompt.',
    placeholder: 'Custom system prompt for this character...',
    rows: 5,
    field: 'systemPrompt',
    testId: 'system-prompt',
  },
  {
    member: 'post_history_instructions',
    caption: 'Post-History Instructions',
    help: 'Also known as "jailbreak" or "UJB". Inserted after the chat history. Use {{original}} for default.',
    placeholder: 'Instructions to insert after chat history...',
    rows: 4,
    field: 'postHistoryInstructions',
    testId: 'post-history-instructions',
  },
];

function SystemPromptSectionView({ data, version, onChange }: CardSectionProps): React.JSX.Element | null {
  if (version !== 'v2' && version !== 'v3') return null;
  return (
    <SectionBox testId="system-prompt-section">
      <SectionHeading>
        System Settings<GreyTag>(V2+)</GreyTag>
      </SectionHeading>
      <div className="space-y-4">
        {PROMPT_FIELDS.map(({ member, caption, help, placeholder, rows, field, testId }) => (
          <CaptionedTextArea
            key={member}
            caption={<Caption help={help}>{caption}</Caption>}
            value={asText(data[member])}
            onChange={(text) => onChange({ [member]: text })}
            placeholder={placeholder}
            rows={rows}
            monospace
            field={field}
            data-testid={testId}
          />
        ))}
      </div>
    </SectionBox>
  );
}

export const SystemPromptSection = memo(
  SystemPromptSectionView,
  sameSectionProps<CardSectionProps>(['system_prompt', 'post_history_instructions']),
);
