// The one-line notice at the top right of the window. The root decides when it shows and clears.

import type React from 'react';

export interface StatusMessageProps {
  readonly text: string;
}

export function StatusMessage({ text }: StatusMessageProps): React.JSX.Element | null {
  if (text === '') return null;
  return (
    <div
      data-testid="status-message"
      role="status"
      className="animate-fade-in fixed top-4 right-4 z-50 flex items-center gap-2 rounded-lg border border-gray-600 bg-gray-800 px-4 py-3 shadow-lg"
    >
      <svg
        aria-hidden="true"
        width="16"
        height="16"
        viewBox="0 0 24 24"
        fill="none"
        stroke="currentColor"
        strokeWidth="2.5"
        strokeLinecap="round"
        strokeLinejoin="round"
        className="size-4 shrink-0 text-green-500"
      >
        <path d="M20 6 9 17l-5-5" />
      </svg>
      <span className="text-sm text-[#e5e5e5]">{text}</span>
    </div>
  );
}
