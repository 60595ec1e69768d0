import { useLayoutEffect, useRef } from 'react';
import type { AutoGrowKey } from './settings.ts';
import { cancelGrowth, growSoon, releaseGrowth, useAutoGrow, watchWidth } from './useAutoGrow.ts';

export interface CountedTextAreaProps {
  readonly value: string;
  /** Called with the whole new text on every edit; the box shows the next `value` it gets. */
  readonly onChange: (value: string) => void;
  readonly placeholder?: string;
  /** Visible lines when not growing; the minimum height when growing. */
  readonly rows?: number;
  /** Extra classes, appended after the box's own. */
  readonly className?: string;
  /** Monospace font at the small text size. */
  readonly monospace?: boolean;
  /** The auto-grow flag that switches growing on for this box; without it the box never grows. */
  readonly field?: AutoGrowKey;
  readonly 'data-testid'?: string;
}

/** The length in the platform's locale, as `toLocaleString` gives it; made once, not per draw. */
const COUNT_FORMAT = new Intl.NumberFormat();

const BOX_CLASSES =
  'block w-full rounded-lg border px-3 py-2 text-gray-200 placeholder:text-gray-500 bg-gray-800 border-gray-700 ' +
  'transition-colors focus:outline-none focus:border-orange-500';

/**
 * A multi-line text box with its length in the lower right corner. When its auto-grow flag is on
 * it grows with its text instead of scrolling: before every paint after a change of text, rows or
 * flag, and whenever its column changes width (re-wrapping the text).
 */
export function CountedTextArea({
  value,
  onChange,
  placeholder,
  rows = 4,
  className = '',
  monospace = false,
  field,
  'data-testid': testId,
}: CountedTextAreaProps): React.JSX.Element {
  const grow = useAutoGrow(field);
  const wrapperRef = useRef<HTMLDivElement>(null);
  const boxRef = useRef<HTMLTextAreaElement>(null);

  // Size before paint, so no frame ever shows the old height. Boxes drawn together (a long list
  // appearing at once) are sized together at the end of the draw.
  useLayoutEffect(() => {
    const box = boxRef.current;
    if (!grow || !box) return undefined;
    growSoon(box, rows);
    return () => cancelGrowth(box);
  }, [grow, rows, value]);

  // Leaving the growing state hands the height back to `rows` and manual resizing. Only on that
  // transition: a height the user dragged while not growing is left alone.
  useLayoutEffect(() => {
    const box = boxRef.current;
    if (!grow || !box) return undefined;
    return () => releaseGrowth(box);
  }, [grow]);

  // A narrower or wider column re-wraps the text: grow again without a keystroke, while growing.
  useLayoutEffect(() => {
    const wrapper = wrapperRef.current;
    const box = boxRef.current;
    if (!grow || !wrapper || !box) return undefined;
    return watchWidth(wrapper, box, rows);
  }, [grow, rows]);

  const boxClasses = [
    BOX_CLASSES,
    grow ? 'resize-none' : 'resize-y',
    monospace ? 'font-mono text-sm' : '',
    className,
  ]
    .filter((c) => c !== '')
    .join(' ');

  return (
    <div ref={wrapperRef} className="relative">
      <textarea
        ref={boxRef}
        value={value}
        onChange={(e) => onChange(e.target.value)}
        placeholder={placeholder}
        rows={rows}
        className={boxClasses}
        data-auto-grow={grow ? 'true' : undefined}
        data-testid={testId}
      />
      <span className="pointer-events-none absolute right-2 bottom-2 text-sm text-gray-500">
        {COUNT_FORMAT.format(value.length)}
      </span>
    </div>
  );
}
