// The row of layout buttons of the header, shown while other formats are allowed.

import type React from 'react';
import type { CardLayout } from '../model/card';
import { FORMAT_OPTIONS } from './header';

export interface FormatSelectorProps {
  readonly version: CardLayout;
  readonly onSelect: (layout: CardLayout) => void;
}

export function FormatSelector({ version, onSelect }: FormatSelectorProps): React.JSX.Element {
  return (
    <div className="inline-flex overflow-hidden rounded-lg border border-gray-600">
      {FORMAT_OPTIONS.map((option) => (
        <button
          key={option.value}
          type="button"
          title={option.description}
          aria-pressed={option.value === version}
          onClick={() => onSelect(option.value)}
          className={`px-3 py-1.5 text-sm font-medium ${
            option.value === version ? 'bg-orange-600 text-white' : 'bg-gray-700 text-[#d4d4d4] hover:bg-gray-600'
          }`}
        >
          {option.label}
        </button>
      ))}
    </div>
  );
}
