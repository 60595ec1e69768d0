import type { ReactNode } from 'react';

export interface FieldLabelProps {
  /** The caption: text, or text with small inline marks such as a grey "(V3)" tag. */
  readonly children: ReactNode;
  /** Adds a red " *" after the caption. A mark only: nothing is validated. */
  readonly required?: boolean;
  /** A second, lighter line under the caption. */
  readonly hint?: string;
  /** The id of the control the caption names; without it the caption names nothing. */
  readonly htmlFor?: string;
}

/** Caption over a field; given the control's id, it is that control's label. */
export function FieldLabel({ children, required = false, hint, htmlFor }: FieldLabelProps): React.JSX.Element {
  const Caption = htmlFor === undefined ? 'div' : 'label';
  return (
    <Caption htmlFor={htmlFor} className="mb-1 block text-sm font-medium text-gray-300">
      {children}
      {required && <span className="text-red-500">{' *'}</span>}
      {hint !== undefined && (
        <span className="mt-0.5 block text-xs font-normal text-gray-500">{hint}</span>
      )}
    </Caption>
  );
}
