// The card's portrait: shown fitted to its proportions, set by picking or dropping an image,
// cropped through the crop dialog, and drawn as the placeholder while the card has none.

import React, { useCallback, useEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { createPlaceholderImage } from '../cardfiles/images';
import type { EmbeddedCard } from '../cardfiles/pngCard';
import { THEME_MARK_ATTRIBUTES } from '../settings/themes';
import { readBlobAsDataUrl, useDecodedImage } from './cropCanvas';
import { lazyView } from '../settings/lazyView';
import { takePickedFile } from './pickImage';
import { fitPreviewBox, isValidPortrait, NARROW_PREVIEW_BOX, WIDE_PREVIEW_BOX } from './previewFit';

// The crop dialog is not on the first screen: its script loads apart from the page's.
const ImageCropDialog = lazyView(() => import('./ImageCropDialog').then((m) => m.ImageCropDialog));

export interface CardImagePanelProps {
  /** The portrait as a PNG data URL; null or empty while the card has none. */
  readonly imageData: string | null;
  /** Receives a new portrait, as a data URL and as the same PNG in a blob. */
  readonly onImageChange: (dataUrl: string, blob: Blob) => void;
  /** Receives a card found in a picked PNG once the user agrees to import it. */
  readonly onPngCardDetected?: (embedded: EmbeddedCard) => void;
}

export const LOADING_TEXT = 'Loading...';
export const INVALID_IMAGE_TEXT = 'Invalid image data';
export const CHANGE_HINT_TEXT = 'Click or drop to change';
export const CROP_BUTTON_LABEL = 'Crop image';
export const CROP_LOAD_FAILED = 'The crop dialog could not be loaded. Click the crop button to try again.';
/** The accessible name of the portrait, which opens the file picker. */
export const PICK_IMAGE_LABEL = 'Change image';

/** Whenever the portrait is empty, draws the placeholder and reports it as the new portrait. */
function usePlaceholder(imageData: string | null, onImageChange: (dataUrl: string, blob: Blob) => void): void {
  const report = useRef(onImageChange);
  report.current = onImageChange;
  const empty = imageData === null || imageData === '';
  useEffect(() => {
    if (!empty) return undefined;
    let current = true;
    void (async () => {
      const blob = await createPlaceholderImage();
      const dataUrl = await readBlobAsDataUrl(blob);
      if (current) report.current(dataUrl, blob);
    })().catch(() => undefined); // without a placeholder the box keeps showing "Loading..."
    return () => {
      current = false;
    };
  }, [empty]);
}

const THEME_MARK_SELECTOR = THEME_MARK_ATTRIBUTES.map((a) => `[${a}]`).join(',');

/**
 * Where the crop dialog is placed: directly in the element that carries the theme mark (so it
 * keeps the theme's colours), else in the body. Either way it is out of the image column, whose
 * sticky position would otherwise keep it under the pinned menu bar.
 */
function dialogHost(panel: HTMLElement | null): HTMLElement {
  return panel?.closest<HTMLElement>(THEME_MARK_SELECTOR) ?? document.body;
}

function CropIcon(): React.JSX.Element {
  return (
    <svg
      aria-hidden="true"
      className="h-4 w-4"
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={2}
      strokeLinecap="round"
      strokeLinejoin="round"
    >
      <path d="M6 2v14a2 2 0 0 0 2 2h14" />
      <path d="M18 22V8a2 2 0 0 0-2-2H2" />
    </svg>
  );
}

export function CardImagePanel({ imageData, onImageChange, onPngCardDetected }: CardImagePanelProps): React.JSX.Element {
  const [dragOver, setDragOver] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [cropOpen, setCropOpen] = useState(false);
  const inputRef = useRef<HTMLInputElement>(null);
  const panelRef = useRef<HTMLDivElement>(null);
  const valid = isValidPortrait(imageData);
  // Only a valid portrait is measured; without a measurement the box keeps its own size.
  const measured = useDecodedImage(valid ? imageData : null)?.size ?? null;
  usePlaceholder(imageData, onImageChange);

  const narrow = fitPreviewBox(measured, NARROW_PREVIEW_BOX);
  const wide = fitPreviewBox(measured, WIDE_PREVIEW_BOX);
  const boxSize = {
    '--preview-w': `${narrow.width}px`,
    '--preview-h': `${narrow.height}px`,
    '--preview-md-w': `${wide.width}px`,
    '--preview-md-h': `${wide.height}px`,
  } as React.CSSProperties;

  const take = useCallback(
    (file: File): void => void takePickedFile(file, { setError, onImageChange, onPngCardDetected }),
    [onImageChange, onPngCardDetected],
  );

  const openPicker = (): void => inputRef.current?.click();
  // The portrait is a button to the keyboard too: Enter or Space opens the picker.
  const onPreviewKeyDown = (event: React.KeyboardEvent): void => {
    if (event.key !== 'Enter' && event.key !== ' ') return;
    event.preventDefault(); // Space would scroll the page
    openPicker();
  };
  const onInputChange = (event: React.ChangeEvent<HTMLInputElement>): void => {
    const file = event.target.files?.[0];
    if (file) take(file);
  };
  const onDragOver = (event: React.DragEvent): void => {
    event.preventDefault();
    setDragOver(true);
  };
  const onDragLeave = (event: React.DragEvent): void => {
    // Moving onto the picture or the hint inside the box is no leave: the border would flicker.
    if (event.relatedTarget instanceof Node && event.currentTarget.contains(event.relatedTarget)) return;
    setDragOver(false);
  };
  const onDrop = (event: React.DragEvent): void => {
    event.preventDefault();
    setDragOver(false);
    const file = event.dataTransfer.files[0];
    if (file) take(file);
  };
  const onCropClick = (event: React.MouseEvent): void => {
    event.stopPropagation();
    if (!valid) return;
    // The dialog opens once its script is at hand. One that could not be fetched is said so under
    // the portrait, and the next click fetches it again.
    ImageCropDialog.load().then(
      () => {
        setError((shown) => (shown === CROP_LOAD_FAILED ? null : shown));
        setCropOpen(true);
      },
      () => setError(CROP_LOAD_FAILED),
    );
  };

  const frame = dragOver
    ? 'border-orange-500 bg-orange-600/10'
    : 'border-gray-700 hover:border-[#525252]!'; // outranks a theme's border colour under the pointer

  return (
    <div ref={panelRef} data-testid="card-image-panel" className="flex flex-col items-center gap-3 md:gap-4">
      <div className="relative">
        <div
          data-testid="card-image-preview"
          role="button"
          tabIndex={0}
          aria-label={PICK_IMAGE_LABEL}
          style={boxSize}
          className={`group relative h-(--preview-h) w-(--preview-w) cursor-pointer overflow-hidden rounded-lg border-2 transition-all duration-150 md:h-(--preview-md-h) md:w-(--preview-md-w) ${frame}`}
          onClick={openPicker}
          onKeyDown={onPreviewKeyDown}
          onDragOver={onDragOver}
          onDragLeave={onDragLeave}
          onDrop={onDrop}
        >
          {valid ? (
            <img src={imageData} alt="Character card" className="h-full w-full object-contain" />
          ) : (
            <div className="flex h-full w-full items-center justify-center bg-gray-800">
              {imageData ? (
                <span className="text-red-500">{INVALID_IMAGE_TEXT}</span>
              ) : (
                <span className="text-[#737373]">{LOADING_TEXT}</span>
              )}
            </div>
          )}
          <div className="absolute inset-0 flex items-center justify-center bg-black/50 opacity-0 transition-opacity duration-150 group-hover:opacity-100 group-focus-visible:opacity-100">
            <span className="text-sm text-white">{CHANGE_HINT_TEXT}</span>
          </div>
        </div>
        {valid && (
          <button
            type="button"
            data-testid="crop-image-button"
            title={CROP_BUTTON_LABEL}
            aria-label={CROP_BUTTON_LABEL}
            onClick={onCropClick}
            className="absolute -top-2 -right-2 flex h-8 w-8 items-center justify-center rounded-full bg-orange-600 text-white shadow-lg hover:bg-orange-500"
          >
            <CropIcon />
          </button>
        )}
      </div>
      <input
        ref={inputRef}
        data-testid="card-image-input"
        type="file"
        accept="image/*"
        className="hidden"
        onChange={onInputChange}
      />
      {error !== null && (
        <p data-testid="card-image-error" className="max-w-48 text-center text-xs text-red-500">
          {error}
        </p>
      )}
      {cropOpen &&
        imageData &&
        createPortal(
          <ImageCropDialog
            imageData={imageData}
            onCrop={(dataUrl, blob) => {
              onImageChange(dataUrl, blob);
              setCropOpen(false);
            }}
            onCancel={() => setCropOpen(false)}
          />,
          dialogHost(panelRef.current),
        )}
    </div>
  );
}
