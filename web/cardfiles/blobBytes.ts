// Reading blobs and files: every byte at once, or in order, piece by piece, through one small
// window that is reused from call to call.
//
// Fresh memory is slow to touch, so reading a big file whole costs far more than walking it through
// a window that stays warm. Three ways:
// - "byob": the blob's byte stream read into two reused windows that take turns (Chromium); where
//   `Blob.stream()` is no byte stream (WebKitGTK 2.50) this becomes "slices";
// - "slices": `blob.slice(...)` pieces of a few megabytes, the next one asked for while the current
//   one is walked (engines without `Blob.stream`, and WebKitGTK, where it is the fastest way);
// - "stream": the blob's stream with a default reader, which hands over pieces of its own choosing
//   (measured for comparison; slower than "slices" in WebKitGTK).

/** Every byte of a blob or file, read once. A failure to read rejects with the reader's error. */
export async function readBlobBytes(blob: Blob): Promise<Uint8Array<ArrayBuffer>> {
  if (typeof blob.arrayBuffer === 'function') return new Uint8Array(await blob.arrayBuffer());
  return new Promise<Uint8Array<ArrayBuffer>>((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(new Uint8Array(reader.result as ArrayBuffer));
    reader.onerror = () => reject(reader.error ?? new Error('Failed to read file'));
    reader.readAsArrayBuffer(blob);
  });
}

export type PieceMethod = 'byob' | 'stream' | 'slices';

/** Size of the reused windows. */
export const PIECE_SIZE = 256 * 1024;

/** Size of the pieces read as slices: each is a read of its own, so they are larger. */
export const SLICE_SIZE = 4 * 1024 * 1024;

/**
 * Called with each piece in file order; the piece is valid only during the call (its memory is
 * reused). Returning true stops the read: the rest of the blob is not wanted.
 */
export type PieceVisitor = (piece: Uint8Array) => boolean | void;

// Spare windows; a read takes two (or makes them when another read holds them) and gives them back.
const spareWindows: ArrayBuffer[] = [];

function takeWindow(): ArrayBuffer {
  return spareWindows.pop() ?? new ArrayBuffer(PIECE_SIZE);
}

function giveBackWindow(window: ArrayBuffer | undefined): void {
  if (window && window.byteLength === PIECE_SIZE && spareWindows.length < 2) spareWindows.push(window);
}

/** The best way this engine offers to read `blob` in pieces. */
export function pieceMethod(blob: Blob): PieceMethod {
  if (typeof blob.stream !== 'function') return 'slices';
  return typeof ReadableStreamBYOBReader === 'function' ? 'byob' : 'stream';
}

/**
 * Reads a blob in order, piece by piece (see `PieceVisitor`). `method` defaults to the best the
 * engine has; "byob" falls back to "stream" when the blob's stream is not a byte stream. A failure
 * to read rejects with the reader's error; an error thrown by `visit` rejects too.
 */
export async function readBlobPieces(blob: Blob, visit: PieceVisitor, method: PieceMethod = pieceMethod(blob)): Promise<void> {
  if (method === 'slices' || typeof blob.stream !== 'function') {
    if (typeof blob.slice !== 'function') {
      visit(await readBlobBytes(blob));
      return;
    }
    // The next slice is asked for before the current one is visited, so reading overlaps work.
    const read = (at: number) => readBlobBytes(blob.slice(at, Math.min(blob.size, at + SLICE_SIZE)));
    let next = blob.size > 0 ? read(0) : undefined;
    for (let at = 0; next; at += SLICE_SIZE) {
      const piece = await next;
      next = at + SLICE_SIZE < blob.size ? read(at + SLICE_SIZE) : undefined;
      try {
        if (visit(piece)) return;
      } finally {
        next?.catch(() => undefined); // settled or not, no longer awaited when the visit ends the read
      }
    }
    return;
  }
  const stream = blob.stream();
  if (method === 'byob') {
    let reader: ReadableStreamBYOBReader | undefined;
    try {
      reader = stream.getReader({ mode: 'byob' });
    } catch {
      // Not a byte stream (WebKitGTK): slices read ahead beat its default reader there.
      void stream.cancel().catch(() => undefined);
      return readBlobPieces(blob, visit, 'slices');
    }
    return readByob(reader, visit);
  }
  const reader = stream.getReader();
  try {
    for (;;) {
      const { value, done } = await reader.read();
      if (done) return;
      if (visit(value)) {
        await reader.cancel();
        return;
      }
    }
  } finally {
    reader.releaseLock();
  }
}

async function readByob(reader: ReadableStreamBYOBReader, visit: PieceVisitor): Promise<void> {
  // Two windows take turns: while one piece is visited, the stream fills the other. Each read
  // hands its window to the stream, which gives it back, filled, as the result's buffer. A read
  // is never left pending: Chromium may then never settle a cancel, and its blob readers left open
  // pile up until reading blobs stalls.
  type Result = ReadableStreamReadResult<Uint8Array<ArrayBuffer>>;
  const read = (window: ArrayBuffer): Promise<Result> => reader.read(new Uint8Array(window, 0, window.byteLength));
  let spare: ArrayBuffer | undefined = takeWindow();
  let pending: Promise<Result> | undefined = read(takeWindow());
  let finished = false;
  try {
    for (;;) {
      const { value, done }: Result = await pending;
      pending = undefined;
      if (done || !value) {
        giveBackWindow(value?.buffer);
        finished = true;
        return;
      }
      pending = read(spare);
      spare = undefined;
      const stop = visit(value);
      spare = value.buffer;
      if (stop) return;
    }
  } finally {
    if (pending) {
      const last = await pending.catch(() => undefined);
      giveBackWindow(last?.value?.buffer);
      finished ||= last?.done === true;
    }
    if (!finished) await reader.cancel().catch(() => undefined);
    reader.releaseLock();
    giveBackWindow(spare);
  }
}
