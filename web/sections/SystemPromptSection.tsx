// The card's own system prompt and post-history instructions (V2 and V3 only).

import { memo } from 'react';
import { CountedTextArea } from '../settings/CountedTextArea';
import { sameSectionProps, type CardSectionProps } from './sectionProps';
import { Caption, GreyTag, SectionBox, SectionHeading } from './ui';
import { asText } from './values';

function SystemPromptSectionView({ data, version, onChange }: CardSectionProps): React.JSX.Element | null {
  if (version !== 'v2' && version !== 'v3') return null;
  return (
    <SectionBox testId="system-prompt-section">
      <SectionHeading>
        System Settings<GreyTag>(V2+)</GreyTag>
      </SectionHeading>
      <div className="space-y-4">
        <div>
          <Caption help={'Replaces the global system prompt. Use {{original}} to include the default prompt.'}>System Prompt</Caption>
          <CountedTextArea
            value={asText(data.system_prompt)}
            onChange={(system_prompt) => onChange({ system_prompt })}
            placeholder="Custom system prompt for this character..."
            rows={5}
            monospace
            field="systemPrompt"
            data-testid="system-prompt"
          />
        </div>
        <div>
          <Caption
            help={'Also known as "jailbreak" or "UJB". Inserted after the chat history. Use {{original}} for default.'}
          >
            Post-History Instructions
          </Caption>
          <CountedTextArea
            value={asText(data.post_history_instructions)}
            onChange={(post_history_instructions) => onChange({ post_history_instructions })}
            placeholder="Instructions to insert after chat history..."
            rows={4}
            monospace
            field="postHistoryInstructions"
            data-testid="post-history-instructions"
          />
        </div>
      </div>
    </SectionBox>
  );
}

export const SystemPromptSection = memo(
  SystemPromptSectionView,
  sameSectionProps<CardSectionProps>(['system_prompt', 'post_history_instructions']),
);
