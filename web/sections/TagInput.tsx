// A list of short texts edited as removable chips: tags, source URLs, lorebook trigger keys.

import { useId, useState, type ChangeEvent, type KeyboardEvent, type ReactNode } from 'react';

export interface TagInputProps {
  readonly tags: readonly string[];
  readonly onChange: (tags: readonly string[]) => void;
  /** Shown in the empty input while the list is empty. */
  readonly placeholder?: string;
  /** The caption above the box; none when not given. */
  readonly label?: ReactNode;
  /**
   * The items are regular expressions: "," is then typed as a character (so `\d{2,4}` can be
   * entered) and only Enter or leaving the input commits.
   */
  readonly regex?: boolean;
  readonly testId?: string;
}

/** The list after committing typed text: trimmed, not blank and not already there (exact case). */
export function commitTag(tags: readonly string[], typed: string): readonly string[] {
  const text = typed.trim();
  return text === '' || tags.includes(text) ? tags : [...tags, text];
}

export function TagInput({
  tags,
  onChange,
  placeholder,
  label,
  regex = false,
  testId,
}: TagInputProps): React.JSX.Element {
  const [typed, setTyped] = useState('');
  const inputId = useId();
  // The page empties the input on each commit: undo and redo there never bring back the typing
  // from before ("ab", Enter, Ctrl+Z, Ctrl+Shift+Z would show "abab"), as the page's history starts
  // a field afresh wherever the page wrote it (web/editing/undoHistory.ts).
  const onInput = (e: ChangeEvent<HTMLInputElement>): void => setTyped(e.target.value);

  const commit = (): void => {
    const next = commitTag(tags, typed);
    if (next !== tags) onChange(next);
    setTyped('');
  };

  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>): void => {
    if (e.nativeEvent.isComposing) return; // Enter that ends an input-method composition adds nothing
    if (e.key === 'Enter' || (e.key === ',' && !regex)) {
      e.preventDefault();
      commit();
    } else if (e.key === 'Backspace' && typed === '' && tags.length > 0) {
      e.preventDefault();
      onChange(tags.slice(0, -1));
    }
  };

  return (
    <div data-testid={testId}>
      {label !== undefined && (
        <label htmlFor={inputId} className="mb-1 block text-sm font-medium text-gray-300">
          {label}
        </label>
      )}
      <div className="flex min-h-[42px] flex-wrap items-center gap-2 rounded-lg border border-gray-700 bg-gray-800 px-2 py-1.5 focus-within:border-orange-500">
        {tags.map((tag, index) => (
          <span
            key={index}
            data-testid="tag-chip"
            className="inline-flex max-w-full items-center gap-1 rounded bg-gray-700 px-2 py-0.5 text-sm break-all text-gray-200"
          >
            {tag}
            <button
              type="button"
              aria-label={`Remove ${tag}`}
              className="text-gray-400 hover:text-orange-300"
              onClick={() => onChange(tags.filter((_t, i) => i !== index))}
            >
              ×
            </button>
          </span>
        ))}
        <input
          type="text"
          id={inputId}
          value={typed}
          onChange={onInput}
          onKeyDown={onKeyDown}
          onBlur={() => {
            if (typed !== '') commit();
          }}
          placeholder={tags.length === 0 ? placeholder : undefined}
          className="min-w-[120px] flex-1 bg-transparent px-1 py-1 text-gray-200 placeholder:text-gray-500 focus:outline-none"
        />
      </div>
    </div>
  );
}
