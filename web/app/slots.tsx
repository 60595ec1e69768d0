// The sections column with the six card sections and the props the root hands each of them, and
// the box shown in the image column while the start-up restore runs.

import type React from 'react';
import { useCallback } from 'react';
import type { AssetRecord, CardLayout, CardRecord, CharacterBook } from '../model/card';
import {
  AssetsSection,
  CharacterSection,
  LorebookSection,
  MessagesSection,
  MetadataSection,
  SystemPromptSection,
} from '../sections';
import type { Settings } from '../settings/settings';
import type { EditorMode } from './editorState';

const PORTRAIT_BOX = 'h-[240px] w-[160px] rounded-lg border-2 md:h-[288px] md:w-[192px]';

/** Shown in the image column while the start-up restore runs. */
export function LoadingBox(): React.JSX.Element {
  return (
    <div
      data-testid="portrait-loading"
      className={`flex items-center justify-center border-gray-700 bg-gray-800 text-[#737373] ${PORTRAIT_BOX}`}
    >
      Loading...
    </div>
  );
}

/** What the six card sections receive from the root. */
export interface CardSectionsProps {
  readonly card: CardRecord;
  readonly version: CardLayout;
  readonly mode: EditorMode;
  readonly theme: Settings['theme'];
  readonly imageData: string | null;
  /** Shallow-merges a partial card into the working card; a member given as undefined is removed. */
  readonly onChange: (partial: Partial<CardRecord>) => void;
}

/**
 * Slot of the sections column, in this order, all always present (each decides from `version`
 * whether it draws anything):
 *   CharacterSection    data, version, onChange, mode, theme
 *   MessagesSection     data, version, onChange, mode, imageData
 *   SystemPromptSection data, version, onChange
 *   MetadataSection     data, version, onChange
 *   AssetsSection       assets = card.assets, version, onChange(list) = onChange({ assets: list })
 *   LorebookSection     book = card.character_book, version,
 *                       onChange(book | undefined) = onChange({ character_book: book })
 */
export function CardSections({ card, version, mode, theme, imageData, onChange }: CardSectionsProps): React.JSX.Element {
  // Stable callbacks, so the memoised lists redraw only when their own member changes.
  const onAssetsChange = useCallback((assets: readonly AssetRecord[]) => onChange({ assets }), [onChange]);
  const onBookChange = useCallback(
    (book: CharacterBook | undefined) => onChange({ character_book: book }),
    [onChange],
  );
  return (
    <>
      <CharacterSection data={card} version={version} onChange={onChange} mode={mode} theme={theme} />
      <MessagesSection data={card} version={version} onChange={onChange} mode={mode} imageData={imageData} />
      <SystemPromptSection data={card} version={version} onChange={onChange} />
      <MetadataSection data={card} version={version} onChange={onChange} />
      <AssetsSection assets={card.assets} version={version} onChange={onAssetsChange} />
      <LorebookSection book={card.character_book} version={version} onChange={onBookChange} />
    </>
  );
}

export { PageFooter } from './PageFooter';
