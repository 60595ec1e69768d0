// Test support (not used by the app): a stand-in for the browser's image decoder. Every image
// whose address is set waits until the test finishes its decode with a size or a failure.
import { act } from '@testing-library/react';
import { vi } from 'vitest';

export interface FakeDecoder {
  /** The addresses of every decode started, in order. */
  readonly started: () => string[];
  /**
   * Finishes a running decode (the oldest, or the latest one for `src`) with a natural size or
   * as a failure, and lets React draw the outcome.
   */
  readonly finish: (size: readonly [number, number] | 'fail', src?: string) => Promise<void>;
}

/** Replaces the global `Image` until `vi.unstubAllGlobals()`. */
export function stubImageDecoder(): FakeDecoder {
  const started: string[] = [];
  const running: { src: string; image: FakeImage }[] = [];
  class FakeImage {
    onload: (() => void) | null = null;
    onerror: (() => void) | null = null;
    naturalWidth = 0;
    naturalHeight = 0;
    set src(src: string) {
      started.push(src);
      running.push({ src, image: this });
    }
  }
  vi.stubGlobal('Image', FakeImage);
  return {
    started: () => [...started],
    finish: async (size, src) => {
      const index = src === undefined ? 0 : running.findLastIndex((r) => r.src === src);
      const decode = running[index];
      if (!decode) throw new Error('no such decode is running');
      running.splice(index, 1);
      await act(async () => {
        if (size === 'fail') decode.image.onerror?.();
        else {
          [decode.image.naturalWidth, decode.image.naturalHeight] = size;
          decode.image.onload?.();
        }
      });
    },
  };
}
