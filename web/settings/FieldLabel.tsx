import type { ReactNode } from 'react';

export interface FieldLabelProps {
  /** The caption: text, or text with small inline marks such as a grey "(V3)" tag. */
  readonly children: ReactNode;
  /** Adds a red " *" after the caption. A mark only: nothing is validated. */
  readonly required?: boolean;
  /** A second, lighter line under the caption. */
  readonly hint?: string;
}

/** Caption over a field. Not bound to a control; it only captions the box under it. */
export function FieldLabel({ children, required = false, hint }: FieldLabelProps): React.JSX.Element {
  return (
    <div className="mb-1 block text-sm font-medium text-gray-300">
      {children}
      {required && <span className="text-red-500">{' *'}</span>}
      {hint !== undefined && (
        <span className="mt-0.5 block text-xs font-normal text-gray-500">{hint}</span>
      )}
    </div>
  );
}
