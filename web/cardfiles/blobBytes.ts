// Reading blobs and files: every byte at once, or in order, piece by piece.
//
// Fresh memory is slow to touch, so reading a big file whole costs far more than walking it in
// pieces that are dropped as soon as they are walked. Two ways:
// - "stream": the blob's own stream with a default reader, where `Blob.stream()` is a byte stream
//   (Chromium). Its byte-stream reader with one reused window ("BYOB") was tried and dropped: under
//   load Chromium now and then never settles one of its reads, and the import would hang;
// - "slices": `blob.slice(...)` pieces of a few megabytes, the next one asked for while the current
//   one is walked: where `Blob.stream()` is no byte stream (WebKitGTK 2.50, where its default reader
//   is slower than slices) or missing (jsdom).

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

export type PieceMethod = 'stream' | 'slices';

/** Size of the pieces read as slices. */
export const SLICE_SIZE = 4 * 1024 * 1024;

/**
 * Called with each piece in file order; the piece is valid only during the call. Returning true
 * stops the read: the rest of the blob is not wanted.
 */
export type PieceVisitor = (piece: Uint8Array) => boolean | void;

/**
 * Reads a blob in order, piece by piece (see `PieceVisitor`). Without `method`, the way that suits
 * the engine: "stream" where the blob's stream is a byte stream, else "slices". A failure to read
 * rejects with the reader's error; an error thrown by `visit` rejects too.
 */
export async function readBlobPieces(blob: Blob, visit: PieceVisitor, method?: PieceMethod): Promise<void> {
  if (method !== 'slices' && typeof blob.stream === 'function' && (method === 'stream' || blobsHaveByteStreams())) {
    return readStream(blob.stream(), visit);
  }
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
}

let byteStreams: boolean | undefined;

/**
 * Whether this engine's `Blob.stream()` is a byte stream (one that offers a BYOB reader), found
 * once on a one-byte blob: a stream made of the file itself may start reading it at once.
 */
function blobsHaveByteStreams(): boolean {
  if (byteStreams === undefined) {
    const stream = new Blob([new Uint8Array(1)]).stream();
    try {
      stream.getReader({ mode: 'byob' }).releaseLock();
      byteStreams = true;
    } catch {
      byteStreams = false;
    }
    void stream.cancel().catch(() => undefined);
  }
  return byteStreams;
}

async function readStream(stream: ReadableStream<Uint8Array>, visit: PieceVisitor): Promise<void> {
  const reader = stream.getReader();
  try {
    for (;;) {
      const { value, done } = await reader.read();
      if (done) return;
      if (visit(value)) {
        void reader.cancel().catch(() => undefined);
        return;
      }
    }
  } finally {
    reader.releaseLock();
  }
}
