// The crop dialog's behaviour with a stand-in image decoder, canvas and display-frame clock, so
// every draw can be checked exactly; the real pixels are checked in Chromium (tests/browser).
import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ImageCropDialog } from './ImageCropDialog';
import { stubImageDecoder, type FakeDecoder } from './testDecoder';

let decoder: FakeDecoder;
let frames: Map<number, FrameRequestCallback>;
let nextFrame: number;
let ops: { op: string; args: number[]; fillStyle?: unknown }[];
let encoded: (Blob | null)[];

/** Finishes the oldest decode as an image of the given size, or as a failure. */
const decode = (size: readonly [number, number] | 'fail'): Promise<void> => decoder.finish(size);

function runFrames(count: number): void {
  for (let i = 0; i < count; i++) {
    const due = [...frames.entries()];
    frames.clear();
    act(() => due.forEach(([, cb]) => cb(performance.now())));
  }
}

beforeEach(() => {
  frames = new Map();
  nextFrame = 1;
  ops = [];
  encoded = [];
  decoder = stubImageDecoder();
  vi.stubGlobal('requestAnimationFrame', (cb: FrameRequestCallback) => {
    frames.set(nextFrame, cb);
    return nextFrame++;
  });
  vi.stubGlobal('cancelAnimationFrame', (id: number) => frames.delete(id));
  const record =
    (op: string) =>
    (...args: unknown[]) =>
      ops.push({ op, args: args.filter((a): a is number => typeof a === 'number'), fillStyle: ctx.fillStyle });
  const ctx: { fillStyle: unknown } & Record<string, unknown> = {
    clearRect: record('clearRect'),
    fillRect: record('fillRect'),
    drawImage: record('drawImage'),
    fillStyle: '',
    imageSmoothingEnabled: false,
    imageSmoothingQuality: 'low',
  };
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockImplementation(
    () => ctx as unknown as CanvasRenderingContext2D,
  );
  vi.spyOn(HTMLCanvasElement.prototype, 'toBlob').mockImplementation(function (this: HTMLCanvasElement, cb) {
    ops.push({ op: 'toBlob', args: [this.width, this.height] });
    const blob = encoded.length > 0 ? encoded.shift()! : new Blob([`png ${this.width}x${this.height}`], { type: 'image/png' });
    queueMicrotask(() => cb(blob));
  });
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

function openDialog() {
  const onCrop = vi.fn<(dataUrl: string, blob: Blob) => void>();
  const onCancel = vi.fn();
  const view = render(<ImageCropDialog imageData="data:image/png;base64,AAAA" onCrop={onCrop} onCancel={onCancel} />);
  return { onCrop, onCancel, view };
}

const percent = (): string => screen.getByTestId('crop-zoom-value').textContent ?? '';
const lastDraw = (): number[] => ops.filter((o) => o.op === 'drawImage').at(-1)!.args;
const viewBox = (): HTMLElement => screen.getByTestId('crop-view');
const click = (testId: string): void => {
  fireEvent.click(screen.getByTestId(testId));
};

describe('loading', () => {
  it('shows "Loading..." with "Apply Crop" disabled until the image has decoded', async () => {
    openDialog();
    expect(screen.getByText('Loading...')).toBeInTheDocument();
    expect(screen.getByTestId('crop-apply')).toBeDisabled();
    await decode([1000, 1500]);
    expect(screen.queryByText('Loading...')).toBeNull();
    expect(screen.getByTestId('crop-apply')).toBeEnabled();
  });

  it('keeps "Loading..." and a disabled "Apply Crop" for an image that does not decode; Cancel still closes', async () => {
    const { onCancel } = openDialog();
    await decode('fail');
    expect(screen.getByText('Loading...')).toBeInTheDocument();
    expect(screen.getByTestId('crop-apply')).toBeDisabled();
    click('crop-zoom-in');
    expect(ops.filter((o) => o.op === 'drawImage')).toEqual([]);
    click('crop-cancel');
    expect(onCancel).toHaveBeenCalledTimes(1);
  });
});

describe('fitting', () => {
  it.each([
    // image, portrait fit, square fit after easing
    [[1000, 1500], '40%', '60%'],
    [[800, 600], '100%', '100%'],
    [[50, 50], '1200%', '1200%'],
    [[10000, 10000], '6%', '6%'],
  ] as const)('%j opens fitted at %s and eases to %s in the square preset', async (size, portrait, square) => {
    openDialog();
    await decode(size);
    expect(percent()).toBe(portrait);
    // Fitted from the first frame: the first draw of the picture is already at the cover zoom.
    const zoom = Number.parseInt(portrait) / 100;
    expect(ops.filter((o) => o.op === 'drawImage').at(-1)!.args.slice(2)).toEqual([
      expect.closeTo(size[0] * zoom, 6),
      expect.closeTo(size[1] * zoom, 6),
    ]);
    click('crop-preset-square');
    expect(percent()).toBe(square);
    runFrames(60);
    expect(lastDraw()[2]).toBeCloseTo(size[0] * (Number.parseInt(square) / 100), 6);
  });

  it('switching to square eases the shown zoom frame by frame and resets the pan', async () => {
    openDialog();
    await decode([1000, 1500]);
    fireEvent.mouseDown(viewBox(), { clientX: 10, clientY: 10 });
    fireEvent.mouseMove(viewBox(), { clientX: 60, clientY: 30 });
    expect(lastDraw().slice(0, 2)).toEqual([50, 20]);
    click('crop-preset-square');
    expect(screen.getByTestId('crop-canvas')).toHaveAttribute('width', '600');
    expect(screen.getByTestId('crop-view').style.width).toBe('300px');
    runFrames(1);
    // One frame covers 15 % of the way from 0.4 to 0.6, centred again.
    const [x, y, w] = lastDraw();
    expect(w).toBeCloseTo(1000 * 0.43, 6);
    expect(x).toBeCloseTo((600 - 430) / 2, 6);
    expect(y).toBeCloseTo((600 - 1500 * 0.43) / 2, 6);
    click('crop-preset-square'); // the selected preset again changes nothing
    expect(screen.getByTestId('crop-preset-square')).toHaveAttribute('aria-pressed', 'true');
  });
});

describe('zoom controls', () => {
  it.each([
    // image, presses, shown percentage
    [[800, 600], ['crop-zoom-in', 'crop-zoom-in', 'crop-zoom-in'], '160%'],
    [[6000, 6000], ['crop-zoom-out'], '10%'], // fitted at 10 %: stays at 10 %
    [[80, 120], ['crop-zoom-in'], '500%'], // fitted at 500 %: stays at 500 %
    [[50, 50], ['crop-zoom-in'], '500%'],
    [[50, 50], ['crop-zoom-out'], '500%'],
  ] as const)('%j after %j reads %s at once', async (size, presses, expected) => {
    openDialog();
    await decode(size);
    presses.forEach(click);
    expect(percent()).toBe(expected);
  });

  it('eases the picture to a button zoom in 34 frames', async () => {
    openDialog();
    await decode([800, 600]);
    click('crop-zoom-in');
    const widths: number[] = [];
    for (let i = 0; i < 40 && frames.size > 0; i++) {
      runFrames(1);
      widths.push(lastDraw()[2]);
    }
    expect(widths).toHaveLength(34);
    expect(widths[0]).toBeCloseTo(800 * 1.03, 6);
    expect(widths.at(-1)).toBeCloseTo(800 * 1.2, 9);
  });

  it.each([
    [100, '90%'],
    [-100, '110%'],
    [0, '110%'],
  ])('a wheel step with delta %i reads %s and does not scroll the page', async (deltaY, expected) => {
    openDialog();
    await decode([800, 600]);
    const notPrevented = fireEvent.wheel(viewBox(), { deltaY });
    expect(notPrevented).toBe(false);
    expect(percent()).toBe(expected);
  });

  it('a pinch sets the shown zoom at once, clamped, and a lifted finger ends it', async () => {
    openDialog();
    await decode([800, 600]);
    const touches = (...points: [number, number][]) => ({
      touches: points.map(([x, y], i) => ({ identifier: i, clientX: x, clientY: y })),
    });
    fireEvent.touchStart(viewBox(), touches([0, 0], [100, 0]));
    fireEvent.touchMove(viewBox(), touches([0, 0], [150, 0]));
    expect(percent()).toBe('150%');
    expect(lastDraw()[2]).toBeCloseTo(800 * 1.5, 9);
    expect(frames.size).toBe(0); // no easing
    fireEvent.touchMove(viewBox(), touches([0, 0], [1000, 0]));
    expect(percent()).toBe('500%');
    fireEvent.touchEnd(viewBox(), touches([0, 0]));
    fireEvent.touchMove(viewBox(), touches([0, 0], [10, 0]));
    expect(percent()).toBe('500%');
  });
});

describe('dragging', () => {
  it('moves the picture by the pointer travel in output pixels until the button is released', async () => {
    openDialog();
    await decode([800, 600]);
    expect(lastDraw().slice(0, 2)).toEqual([-200, 0]);
    const down = fireEvent.mouseDown(viewBox(), { clientX: 300, clientY: 200 });
    expect(down).toBe(false); // no text selection or image drag
    fireEvent.mouseMove(viewBox(), { clientX: 400, clientY: 200 });
    expect(lastDraw().slice(0, 2)).toEqual([-100, 0]);
    fireEvent.mouseUp(viewBox());
    fireEvent.mouseMove(viewBox(), { clientX: 500, clientY: 260 });
    expect(lastDraw().slice(0, 2)).toEqual([-100, 0]);
    // A new drag continues from the current pan; leaving the view ends it.
    fireEvent.mouseDown(viewBox(), { clientX: 0, clientY: 0 });
    fireEvent.mouseMove(viewBox(), { clientX: 0, clientY: -40 });
    fireEvent.mouseLeave(viewBox());
    fireEvent.mouseMove(viewBox(), { clientX: 90, clientY: 90 });
    expect(lastDraw().slice(0, 2)).toEqual([-100, -40]);
  });

  it('drags with one finger', async () => {
    openDialog();
    await decode([800, 600]);
    fireEvent.touchStart(viewBox(), { touches: [{ identifier: 0, clientX: 50, clientY: 50 }] });
    fireEvent.touchMove(viewBox(), { touches: [{ identifier: 0, clientX: 20, clientY: 70 }] });
    expect(lastDraw().slice(0, 2)).toEqual([-230, 20]);
  });
});

describe('drawing', () => {
  it.each([
    ['a covering picture', [], [] as number[][]],
    ['a picture zoomed out below the cover', ['crop-zoom-out', 'crop-zoom-out'], [[0, 0, 400, 120], [0, 480, 400, 120]]],
  ] as const)('fills only what %s leaves uncovered with #1f2937, after clearing', async (_name, presses, bands) => {
    openDialog();
    await decode([800, 600]);
    presses.forEach(click);
    runFrames(60);
    const lastClear = ops.map((o) => o.op).lastIndexOf('clearRect');
    const lastFrame = ops.slice(lastClear);
    expect(lastFrame[0].args).toEqual([0, 0, 400, 600]);
    const fillOps = lastFrame.filter((o) => o.op === 'fillRect');
    expect(fillOps.map((o) => o.fillStyle)).toEqual(bands.map(() => '#1f2937'));
    const fills = fillOps.map((o) => o.args);
    fills.forEach((fill, i) => fill.forEach((v, j) => expect(v).toBeCloseTo(bands[i][j], 6)));
    expect(lastFrame.at(-1)!.op).toBe('drawImage');
  });
});

describe('Apply Crop and Cancel', () => {
  it.each([
    ['portrait', [], [400, 600]],
    ['square', ['crop-preset-square'], [600, 600]],
  ] as const)('hands back the %s output as a data URL and the same PNG blob', async (_name, presses, size) => {
    const { onCrop } = openDialog();
    await decode([1000, 1500]);
    presses.forEach(click);
    runFrames(60);
    await act(async () => click('crop-apply'));
    await vi.waitFor(() => expect(onCrop).toHaveBeenCalledTimes(1));
    const [dataUrl, blob] = onCrop.mock.calls[0];
    expect(ops.filter((o) => o.op === 'toBlob').map((o) => o.args)).toEqual([[...size]]);
    expect([blob.type, blob.size]).toEqual(['image/png', `png ${size[0]}x${size[1]}`.length]);
    expect(dataUrl).toBe(`data:image/png;base64,${btoa(`png ${size[0]}x${size[1]}`)}`);
  });

  it.each([
    ['two frames into the easing', 2],
    ['in the same task as the zoom press', 0],
  ])('%s, snaps to the target zoom and redraws before encoding', async (_name, framesRun) => {
    const { onCrop } = openDialog();
    await decode([800, 600]);
    if (framesRun > 0) {
      click('crop-zoom-in');
      runFrames(framesRun);
      expect(lastDraw()[2]).toBeLessThan(800 * 1.1);
      await act(async () => click('crop-apply'));
    } else {
      // Both clicks before React draws the new target.
      await act(async () => {
        click('crop-zoom-in');
        click('crop-apply');
      });
    }
    await vi.waitFor(() => expect(onCrop).toHaveBeenCalledTimes(1));
    const encodeAt = ops.findIndex((o) => o.op === 'toBlob');
    const drawnBefore = ops.slice(0, encodeAt).filter((o) => o.op === 'drawImage').at(-1)!.args;
    expect(drawnBefore[2]).toBeCloseTo(800 * 1.2, 9);
    expect(frames.size).toBe(0);
  });

  it('stays open without a callback when the platform gives no PNG', async () => {
    const { onCrop } = openDialog();
    await decode([800, 600]);
    encoded.push(null);
    await act(async () => click('crop-apply'));
    expect(ops.some((o) => o.op === 'toBlob')).toBe(true);
    expect(onCrop).not.toHaveBeenCalled();
    expect(screen.getByTestId('crop-dialog')).toBeInTheDocument();
  });

  it('has no other way out: a click on the dimmed layer or Escape does nothing', async () => {
    const { onCancel, onCrop } = openDialog();
    await decode([800, 600]);
    fireEvent.click(screen.getByTestId('crop-dialog'));
    fireEvent.keyDown(document.body, { key: 'Escape' });
    fireEvent.keyDown(screen.getByTestId('crop-dialog'), { key: 'Escape' });
    expect(onCancel).not.toHaveBeenCalled();
    expect(onCrop).not.toHaveBeenCalled();
    click('crop-cancel');
    expect(onCancel).toHaveBeenCalledTimes(1);
  });
});
