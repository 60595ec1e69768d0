// The crop dialog: the portrait moves behind a fixed frame of the output size; drag to pan, the
// buttons, the wheel or a pinch to zoom; "Apply Crop" hands back the framed part as a PNG.

import React, { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { canvasPngBlob, drawCrop, readBlobAsDataUrl, useDecodedImage } from './cropCanvas';
import { useFocusTrap } from './focusTrap';
import {
  CROP_PRESETS,
  CROP_VIEW_HEIGHT,
  coverZoom,
  cropPreset,
  cropViewWidth,
  DEFAULT_CROP_PRESET,
  easeZoom,
  pinchZoom,
  stepZoom,
  touchDistance,
  wheelZoom,
  zoomPercent,
  type CropPresetKey,
  type Point,
} from './cropMath';

export { CROP_PRESETS, CROP_VIEW_HEIGHT, MAX_ZOOM, MIN_ZOOM, ZOOM_EASING, ZOOM_STEP } from './cropMath';

export interface ImageCropDialogProps {
  readonly imageData: string;
  /** Receives the cropped PNG as a data URL and as a blob. */
  readonly onCrop: (dataUrl: string, blob: Blob) => void;
  readonly onCancel: () => void;
}

const ORIGIN: Point = { x: 0, y: 0 };

const RAISED_BUTTON = 'bg-gray-700 text-white hover:bg-gray-600';
const ACCENT_BUTTON = 'bg-orange-600 text-white hover:bg-orange-500';

function CornerMarks(): React.JSX.Element {
  const mark = 'pointer-events-none absolute h-4 w-4 border-white/50';
  return (
    <>
      <span className={`${mark} top-0 left-0 border-t-2 border-l-2`} />
      <span className={`${mark} top-0 right-0 border-t-2 border-r-2`} />
      <span className={`${mark} bottom-0 left-0 border-b-2 border-l-2`} />
      <span className={`${mark} right-0 bottom-0 border-r-2 border-b-2`} />
    </>
  );
}

const ZOOM_BUTTONS = {
  [-1]: { testId: 'crop-zoom-out', label: 'Zoom out', glyph: '−' },
  [1]: { testId: 'crop-zoom-in', label: 'Zoom in', glyph: '+' },
} as const;

function ZoomButton({
  direction,
  onStep,
}: {
  readonly direction: 1 | -1;
  readonly onStep: (step: (target: number) => number) => void;
}): React.JSX.Element {
  const { testId, label, glyph } = ZOOM_BUTTONS[direction];
  return (
    <button
      type="button"
      data-testid={testId}
      aria-label={label}
      onClick={() => onStep((target) => stepZoom(target, direction))}
      className={`h-10 w-10 rounded-full text-xl font-bold ${RAISED_BUTTON}`}
    >
      {glyph}
    </button>
  );
}

export function ImageCropDialog({ imageData, onCrop, onCancel }: ImageCropDialogProps): React.JSX.Element {
  const image = useDecodedImage(imageData);
  const [presetKey, setPresetKey] = useState<CropPresetKey>(DEFAULT_CROP_PRESET);
  const [shownZoom, setShownZoom] = useState(1);
  const [targetZoom, setTargetZoom] = useState(1);
  const [pan, setPan] = useState<Point>(ORIGIN);
  const preset = cropPreset(presetKey);

  const canvasRef = useRef<HTMLCanvasElement>(null);
  const viewRef = useRef<HTMLDivElement>(null);
  // Modal to the keyboard as well; Escape still does nothing, like a click on the dimmed layer.
  const boxRef = useRef<HTMLDivElement>(null);
  useFocusTrap(boxRef);
  // The latest zooms and pan, for handlers that run before React has drawn the last change (two
  // clicks in one task, a display frame).
  const shownRef = useRef(shownZoom);
  const targetRef = useRef(targetZoom);
  const panRef = useRef(pan);
  const showZoom = useCallback((zoom: number): void => {
    shownRef.current = zoom;
    setShownZoom(zoom);
  }, []);
  const changeTarget = useCallback((next: number | ((target: number) => number)): void => {
    const zoom = typeof next === 'function' ? next(targetRef.current) : next;
    targetRef.current = zoom;
    setTargetZoom(zoom);
  }, []);
  const movePan = useCallback((next: Point): void => {
    panRef.current = next;
    setPan(next);
  }, []);
  const dragging = useRef(false);
  const anchor = useRef<Point>(ORIGIN);
  const pinchDistance = useRef<number | null>(null);
  const firstFit = useRef(true);
  const frame = useRef<number | null>(null);

  // Fitting: once the image is loaded, and again whenever the preset changes. Done before the
  // browser paints, so the first frame shows the picture fitted.
  useLayoutEffect(() => {
    if (!image) return;
    const cover = coverZoom(image.size, preset);
    changeTarget(cover);
    if (firstFit.current) {
      firstFit.current = false;
      showZoom(cover);
    }
  }, [image, preset, changeTarget, showZoom]);
  // A new image is fitted from its first frame again.
  useEffect(() => {
    firstFit.current = true;
  }, [imageData]);

  // Easing: the shown zoom follows the target once per display frame. Each frame reads the latest
  // target, not the one of the drawing that started the loop: on a busy page a pinch step may land
  // between a drawing and its effects, and easing towards an older target would pull the zoom the
  // fingers just set back a little, so that the next step builds on a wrong zoom.
  useEffect(() => {
    const tick = (): void => {
      const target = targetRef.current;
      const next = easeZoom(shownRef.current, target);
      showZoom(next);
      frame.current = next === target ? null : requestAnimationFrame(tick);
    };
    if (shownRef.current !== targetRef.current) frame.current = requestAnimationFrame(tick);
    return () => {
      if (frame.current !== null) cancelAnimationFrame(frame.current);
      frame.current = null;
    };
  }, [targetZoom, showZoom]);

  const draw = useCallback(
    (zoom: number): void => {
      const ctx = canvasRef.current?.getContext('2d');
      if (image && ctx) drawCrop(ctx, image, preset, zoom, panRef.current);
    },
    [image, preset],
  );
  useLayoutEffect(() => draw(shownZoom), [draw, shownZoom, pan]);

  // The wheel zooms the picture and never scrolls the page behind the dialog; React's own wheel
  // listener is passive, so this one is added directly.
  useEffect(() => {
    const view = viewRef.current;
    if (!view) return undefined;
    const onWheel = (event: WheelEvent): void => {
      event.preventDefault();
      changeTarget((target) => wheelZoom(target, event.deltaY));
    };
    view.addEventListener('wheel', onWheel, { passive: false });
    return () => view.removeEventListener('wheel', onWheel);
  }, [changeTarget]);

  const choosePreset = (key: CropPresetKey): void => {
    if (key === presetKey) return;
    setPresetKey(key);
    movePan(ORIGIN);
  };

  const startDrag = (point: Point): void => {
    dragging.current = true;
    anchor.current = { x: point.x - panRef.current.x, y: point.y - panRef.current.y };
  };
  const moveDrag = (point: Point): void => {
    if (dragging.current) movePan({ x: point.x - anchor.current.x, y: point.y - anchor.current.y });
  };
  const endDrag = (): void => {
    dragging.current = false;
  };

  const touchPoint = (touch: React.Touch): Point => ({ x: touch.clientX, y: touch.clientY });
  const onTouchStart = (event: React.TouchEvent): void => {
    if (event.touches.length === 1) startDrag(touchPoint(event.touches[0]));
    else if (event.touches.length === 2)
      pinchDistance.current = touchDistance(touchPoint(event.touches[0]), touchPoint(event.touches[1]));
  };
  const onTouchMove = (event: React.TouchEvent): void => {
    if (event.touches.length === 1) moveDrag(touchPoint(event.touches[0]));
    else if (event.touches.length === 2 && pinchDistance.current !== null) {
      const distance = touchDistance(touchPoint(event.touches[0]), touchPoint(event.touches[1]));
      const zoom = pinchZoom(shownRef.current, pinchDistance.current, distance);
      pinchDistance.current = distance;
      showZoom(zoom);
      changeTarget(zoom);
    }
  };
  const onTouchEnd = (): void => {
    endDrag();
    pinchDistance.current = null;
  };

  const apply = async (): Promise<void> => {
    const canvas = canvasRef.current;
    if (!canvas || !image) return;
    // A zoom still easing is finished first, so the result is what the percentage promises.
    if (frame.current !== null) cancelAnimationFrame(frame.current);
    frame.current = null;
    showZoom(targetRef.current);
    draw(targetRef.current);
    const blob = await canvasPngBlob(canvas);
    if (!blob) return; // nothing to hand back: the dialog stays open
    let dataUrl: string;
    try {
      dataUrl = await readBlobAsDataUrl(blob);
    } catch {
      return;
    }
    onCrop(dataUrl, blob);
  };

  return (
    <div data-testid="crop-dialog" className="fixed inset-0 z-[100] flex items-center justify-center bg-black/80 p-4">
      <div
        ref={boxRef}
        role="dialog"
        aria-modal="true"
        aria-labelledby="crop-dialog-title"
        tabIndex={-1}
        className="flex max-h-full w-full max-w-lg flex-col rounded-lg bg-gray-900 outline-none"
      >
        <div className="border-b border-gray-700 p-4">
          <h2 id="crop-dialog-title" className="text-lg font-semibold text-white">
            Crop Image
          </h2>
          <p className="mb-3 text-sm text-[#a3a3a3]">Drag to reposition, pinch or use buttons to zoom</p>
          <div className="flex gap-2">
            {CROP_PRESETS.map((p) => (
              <button
                key={p.key}
                type="button"
                data-testid={`crop-preset-${p.key}`}
                aria-pressed={p.key === presetKey}
                onClick={() => choosePreset(p.key)}
                className={`flex-1 rounded px-3 py-2 text-sm ${
                  p.key === presetKey ? 'bg-orange-600 text-white' : 'bg-gray-700 text-[#d4d4d4] hover:bg-gray-600'
                }`}
              >
                {p.label}
              </button>
            ))}
          </div>
        </div>
        <div className="flex justify-center overflow-hidden p-4">
          <div
            ref={viewRef}
            data-testid="crop-view"
            style={{ width: cropViewWidth(preset), height: CROP_VIEW_HEIGHT }}
            className="relative shrink-0 cursor-move touch-none overflow-hidden rounded border-2 border-orange-500 transition-[width] duration-300 ease-out"
            onMouseDown={(event) => {
              event.preventDefault();
              startDrag({ x: event.clientX, y: event.clientY });
            }}
            onMouseMove={(event) => moveDrag({ x: event.clientX, y: event.clientY })}
            onMouseUp={endDrag}
            onMouseLeave={endDrag}
            onTouchStart={onTouchStart}
            onTouchMove={onTouchMove}
            onTouchEnd={onTouchEnd}
            onTouchCancel={onTouchEnd}
          >
            <canvas
              ref={canvasRef}
              data-testid="crop-canvas"
              width={preset.width}
              height={preset.height}
              className="block h-full w-full"
            />
            {!image && (
              <div className="absolute inset-0 flex items-center justify-center bg-gray-800 text-[#a3a3a3]">
                Loading...
              </div>
            )}
            <CornerMarks />
          </div>
        </div>
        <div className="mb-2 flex items-center justify-center gap-4 px-4">
          <ZoomButton direction={-1} onStep={changeTarget} />
          <span data-testid="crop-zoom-value" className="w-16 text-center text-sm text-[#a3a3a3]">
            {zoomPercent(targetZoom)}
          </span>
          <ZoomButton direction={1} onStep={changeTarget} />
        </div>
        <div className="flex gap-3 border-t border-gray-700 p-4">
          <button
            type="button"
            data-testid="crop-cancel"
            onClick={onCancel}
            className={`flex-1 rounded px-4 py-2 ${RAISED_BUTTON}`}
          >
            Cancel
          </button>
          <button
            type="button"
            data-testid="crop-apply"
            disabled={!image}
            onClick={() => void apply()}
            className={`flex-1 rounded px-4 py-2 disabled:cursor-not-allowed disabled:opacity-50 ${ACCENT_BUTTON}`}
          >
            Apply Crop
          </button>
        </div>
      </div>
    </div>
  );
}
