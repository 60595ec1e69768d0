// Small pieces shared by the card sections: the section frame, headings, grey layout tags and the
// one-line and number inputs, all coloured through the theme hooks.

import { useId, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { CountedTextArea, type CountedTextAreaProps } from '../settings/CountedTextArea';
import { asText } from './values';

export const INPUT_CLASSES =
  'w-full rounded-lg border border-gray-700 bg-gray-800 px-3 py-2 text-gray-200 placeholder:text-gray-500 ' +
  'transition-colors focus:border-orange-500 focus:outline-none';

export const SMALL_BUTTON =
  'shrink-0 rounded-md bg-gray-700 px-3 py-1 text-xs text-gray-100 transition-colors hover:bg-gray-600';

export const ACCENT_BUTTON =
  'shrink-0 rounded-md bg-orange-600 px-3 py-1 text-xs font-medium text-white transition-colors hover:bg-orange-500';

/** Two (or three) fields side by side from a viewport width of 40rem, stacked below it. */
export const TWO_COLUMNS = 'grid grid-cols-1 gap-4 sm:grid-cols-2';
export const THREE_COLUMNS = 'grid grid-cols-1 gap-4 sm:grid-cols-3';

/**
 * The frame of one section of the form. A section the layout does not carry stays mounted but
 * `hidden`, so text typed into its tag inputs outlives a layout change.
 */
export interface SectionBoxProps {
  readonly children: ReactNode;
  readonly testId?: string;
  readonly hidden?: boolean;
}

export function SectionBox({ children, testId, hidden = false }: SectionBoxProps): React.JSX.Element {
  return (
    <section data-testid={testId} hidden={hidden} className="rounded-lg border border-gray-700 bg-gray-800 p-4 sm:p-6">
      {children}
    </section>
  );
}

export function SectionHeading({ children }: { children: ReactNode }): React.JSX.Element {
  return <h2 className="mb-4 text-lg font-semibold text-gray-100">{children}</h2>;
}

/** A small grey layout tag such as "(V3)" after a caption. */
export function GreyTag({ children }: { children: ReactNode }): React.JSX.Element {
  return <span className="ml-1 text-xs font-normal text-gray-500">{children}</span>;
}

/**
 * A plain caption in the look of `FieldLabel`, with an optional help line under it; given the
 * control's id, it is that control's label.
 */
export function Caption({ children, help, htmlFor }: { children: ReactNode; help?: ReactNode; htmlFor?: string }): React.JSX.Element {
  const Text = htmlFor === undefined ? 'div' : 'label';
  return (
    <>
      <Text htmlFor={htmlFor} className="mb-1 block text-sm font-medium text-gray-300">
        {children}
      </Text>
      {help !== undefined && <p className="mb-2 text-xs text-gray-500">{help}</p>}
    </>
  );
}

/** A caption (with its marks, hint or help line) over a counted text box. */
export function CaptionedTextArea({ caption, ...box }: CountedTextAreaProps & { readonly caption: ReactNode }): React.JSX.Element {
  return (
    <div>
      {caption}
      <CountedTextArea {...box} />
    </div>
  );
}

export interface TextInputProps {
  readonly value: string;
  readonly onChange: (text: string) => void;
  readonly placeholder?: string;
  readonly className?: string;
  readonly testId?: string;
  readonly type?: 'text' | 'number';
  /** The element id, so a caption can name the input. */
  readonly id?: string;
  /**
   * A number box that reports nothing while it holds an unfinished number ("-", "1e", which the
   * browser reads as empty), so the stored value stays as it was until the box reads as a number
   * again.
   */
  readonly keepUnfinished?: boolean;
}

/**
 * A one-line input reporting its whole text on every edit. The caret stays where the user typed,
 * also when the stored text comes back different from the typed one (an extension stored in lower
 * case), which React would otherwise write into the box with the caret at the end.
 *
 * A number box keeps what the user types while it has the focus, whatever the stored value reads
 * back as: an emptied box that stores 0 stays empty, so the next keys ("-5") are not typed after a
 * 0. When it loses the focus it shows the stored value. A stored value that changes from elsewhere
 * while the box has the focus (another card opened) is shown at once.
 */
export function TextInput({
  value,
  onChange,
  placeholder,
  className = '',
  testId,
  type = 'text',
  id,
  keepUnfinished = false,
}: TextInputProps): React.JSX.Element {
  // What the user typed into a number box that has the focus, and the stored text that came
  // back for it (undefined until the draw after the edit has shown it).
  const [draft, setDraft] = useState<string | undefined>(undefined);
  const answer = useRef<string | undefined>(undefined);
  const box = useRef<HTMLInputElement>(null);
  const typed = useRef<TypedText | undefined>(undefined);
  const keepsDraft = draft !== undefined && (answer.current === undefined || answer.current === value);
  // After each draw: when the box now holds another text of the typed length, the caret goes back.
  useLayoutEffect(() => {
    const last = typed.current;
    typed.current = undefined;
    const input = box.current;
    if (last && input && input.value !== last.text && input.value.length === last.text.length) {
      input.setSelectionRange(last.start, last.end);
    }
  });
  // The first draw after an edit shows the stored text that answers it; a later different one
  // came from elsewhere and replaces the draft.
  useLayoutEffect(() => {
    if (draft === undefined) return;
    if (answer.current === undefined) answer.current = value;
    else if (answer.current !== value) setDraft(undefined);
  }, [draft, value]);
  return (
    <input
      ref={box}
      type={type}
      id={id}
      value={keepsDraft ? draft : value}
      onChange={(e) => {
        const input = e.target;
        if (input.type === 'number') {
          if (input.ownerDocument.activeElement === input) {
            answer.current = undefined;
            setDraft(input.value);
          }
          if (keepUnfinished && input.value === '' && input.validity.badInput) return;
        } else if (input.selectionStart !== null && input.selectionEnd !== null) {
          typed.current = { text: input.value, start: input.selectionStart, end: input.selectionEnd };
        }
        onChange(input.value);
      }}
      onBlur={(e) => {
        if (draft === undefined) return;
        setDraft(undefined);
        // React leaves a number box alone while it reads as the same number, and an unfinished
        // one ("-") reads as empty: the box is set to the stored text itself.
        const input = e.target;
        if (input.validity.badInput || input.value !== value) input.value = value;
      }}
      placeholder={placeholder}
      data-testid={testId}
      className={`${INPUT_CLASSES} ${className}`.trimEnd()}
    />
  );
}

/** The text the user just typed into a box, with the caret (or selection) in it. */
interface TypedText {
  readonly text: string;
  readonly start: number;
  readonly end: number;
}

export interface CheckboxProps {
  readonly checked: boolean;
  readonly onChange: (checked: boolean) => void;
  readonly children: ReactNode;
  readonly testId?: string;
}

/** A checkbox with its label; clicks on either stay inside (they toggle no enclosing panel). */
export function Checkbox({ checked, onChange, children, testId }: CheckboxProps): React.JSX.Element {
  return (
    <label className="inline-flex cursor-pointer items-center gap-2 text-sm text-gray-300" onClick={(e) => e.stopPropagation()}>
      <input
        type="checkbox"
        checked={checked}
        onChange={(e) => onChange(e.target.checked)}
        data-testid={testId}
        className="h-4 w-4 accent-orange-500"
      />
      {children}
    </label>
  );
}

export type TextFieldProps = TextInputProps & { readonly label: ReactNode };

/** A caption over a one-line input; the caption names the input. */
export function TextField({ label, ...input }: TextFieldProps): React.JSX.Element {
  const id = useId();
  return (
    <div>
      <label htmlFor={id} className="mb-1 block text-sm font-medium text-gray-300">
        {label}
      </label>
      <TextInput {...input} id={id} />
    </div>
  );
}

/** Captioned one-line inputs side by side from a viewport width of 40rem, stacked below it. */
export function TextFieldRow({ fields, testId }: { readonly fields: readonly TextFieldProps[]; readonly testId?: string }): React.JSX.Element {
  return (
    <div className={TWO_COLUMNS} data-testid={testId}>
      {fields.map((field, index) => (
        <TextField key={field.testId ?? index} {...field} />
      ))}
    </div>
  );
}

/** A text member of a record edited in a captioned one-line input: member, caption, placeholder, test id. */
export type MemberTextField = readonly [member: string, label: string, placeholder: string, testId: string];

/** The inputs of a record's text members, each showing the member as text and reporting its whole new text. */
export function memberTextFields(
  record: Readonly<Record<string, unknown>>,
  set: (member: string, text: string) => void,
  fields: readonly MemberTextField[],
): TextFieldProps[] {
  return fields.map(([member, label, placeholder, testId]) => ({
    label,
    value: asText(record[member]),
    onChange: (text: string) => set(member, text),
    placeholder,
    testId,
  }));
}

export interface TitledButtonProps {
  /** The button's tooltip and accessible name. */
  readonly label: string;
  readonly onClick: () => void;
  readonly testId?: string;
  readonly className?: string;
  readonly children: ReactNode;
}

/** A small button whose tooltip and accessible name are the same text. */
export function TitledButton({ label, onClick, testId, className = SMALL_BUTTON, children }: TitledButtonProps): React.JSX.Element {
  return (
    <button type="button" title={label} aria-label={label} data-testid={testId} onClick={onClick} className={className}>
      {children}
    </button>
  );
}

export interface PanelHeaderProps {
  readonly testId: string;
  /** The arrow: open, closed, or none at all (a panel that cannot open). */
  readonly expanded?: boolean;
  readonly onToggle: () => void;
  readonly title: string;
  readonly tag: string;
  /** The count after the title ("2 entries"), when there is one. */
  readonly count?: string;
  readonly countTestId?: string;
  /** Buttons at the right; their clicks do not toggle the panel. */
  readonly children: ReactNode;
}

/** The focus ring of a header's toggle button, drawn only for keyboard focus. */
const TOGGLE_FOCUS = 'rounded focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-orange-500';

/**
 * The clickable header bar of a collapsible panel. The arrow and title form a button that says
 * whether the panel is open, so the keyboard and screen readers reach it; its click, like a click
 * anywhere else on the bar, toggles the panel through the bar.
 */
export function PanelHeader({ testId, expanded, onToggle, title, tag, count, countTestId, children }: PanelHeaderProps): React.JSX.Element {
  const heading = (
    <>
      {title}
      <GreyTag>{tag}</GreyTag>
    </>
  );
  return (
    <div
      data-testid={testId}
      className={`flex items-center gap-2 select-none ${expanded === undefined ? '' : 'cursor-pointer'}`}
      onClick={onToggle}
    >
      <h2 className="min-w-0 flex-1 text-lg font-semibold text-gray-100">
        {expanded === undefined ? (
          heading
        ) : (
          <HeaderToggle expanded={expanded}>
            <span className="min-w-0">{heading}</span>
          </HeaderToggle>
        )}
      </h2>
      {count !== undefined && (
        <span data-testid={countTestId} className="text-sm text-gray-400">
          {count}
        </span>
      )}
      <span className="contents" onClick={(e) => e.stopPropagation()}>
        {children}
      </span>
    </div>
  );
}

/** The toggle button of a panel or entry header: arrow and title; its click reaches the bar. */
export function HeaderToggle({ expanded, children }: { readonly expanded: boolean; readonly children: ReactNode }): React.JSX.Element {
  return (
    <button type="button" aria-expanded={expanded} className={`flex w-full min-w-0 flex-1 items-center gap-2 text-left ${TOGGLE_FOCUS}`}>
      <span aria-hidden="true" className="w-4 shrink-0 text-xs text-gray-400">
        {expanded ? '▼' : '▶'}
      </span>
      {children}
    </button>
  );
}
