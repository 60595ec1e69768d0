// How a message will look as the character's opening chat message: a small chat frame with the
// avatar and name, and a bubble holding the message rendered from a small Markdown subset.

import { memo, useMemo } from 'react';
import { renderMessageMarkdown } from './messageMarkdown';
import './firstMessagePreview.css';

export interface FirstMessagePreviewProps {
  readonly message: string;
  readonly characterName: string;
  /** The portrait as a data URL, or nothing. */
  readonly imageData?: string | null;
  /** Extra classes for the outer frame. */
  readonly className?: string;
}

/** The first character (a whole code point) of the trimmed name in capitals, or "?". */
export function avatarLetter(characterName: string): string {
  const first = characterName.trim().codePointAt(0);
  return first === undefined ? '?' : String.fromCodePoint(first).toUpperCase();
}

function Avatar({ imageData, letter, size }: { imageData?: string | null; letter: string; size: 24 | 32 }): React.JSX.Element {
  const box = size === 24 ? 'h-6 w-6 text-[10px]' : 'h-8 w-8 text-xs';
  if (imageData) {
    return <img src={imageData} alt="" className={`${box} shrink-0 rounded-full object-cover`} />;
  }
  return (
    <div className={`${box} flex shrink-0 items-center justify-center rounded-full bg-purple-600 font-bold text-white`}>
      {letter}
    </div>
  );
}

export const FirstMessagePreview = memo(function FirstMessagePreview({
  message,
  characterName,
  imageData,
  className = '',
}: FirstMessagePreviewProps): React.JSX.Element {
  const html = useMemo(() => (message.trim() === '' ? '' : renderMessageMarkdown(message)), [message]);
  const letter = avatarLetter(characterName);
  const name = characterName === '' ? 'Character' : characterName;
  return (
    <div
      data-testid="first-message-preview"
      className={`overflow-hidden rounded-lg border border-[#333] bg-[#1a1a1a] ${className}`.trimEnd()}
    >
      <div className="flex items-center gap-2 border-b border-[#333] bg-[#222] px-3 py-2">
        <Avatar imageData={imageData} letter={letter} size={24} />
        <span className="min-w-0 truncate text-sm font-medium text-gray-200">{name}</span>
        <span className="ml-auto shrink-0 text-xs text-gray-500">First message</span>
      </div>
      <div className="flex gap-3 p-3">
        <Avatar imageData={imageData} letter={letter} size={32} />
        <div className="min-w-0 flex-1">
          <div className="mb-1 text-xs font-medium text-purple-400">{name}</div>
          {html === '' ? (
            <div
              data-testid="preview-bubble"
              className="preview-bubble rounded-lg rounded-tl-sm bg-[#2a2a2a] px-3 py-2 text-sm leading-relaxed break-words text-gray-200"
            >
              <span className="text-gray-500 italic">No first message yet.</span>
            </div>
          ) : (
            <div
              data-testid="preview-bubble"
              className="preview-bubble rounded-lg rounded-tl-sm bg-[#2a2a2a] px-3 py-2 text-sm leading-relaxed break-words text-gray-200"
              dangerouslySetInnerHTML={{ __html: html }}
            />
          )}
        </div>
      </div>
    </div>
  );
});
