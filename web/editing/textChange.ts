// Where two texts differ: the lengths of the head and the tail they share.

export interface CommonEnds {
  /** How many characters at the start the two share. */
  readonly head: number;
  /** How many at the end, not counting any of the head. */
  readonly tail: number;
}

/** Texts are compared a block at a time first (the engine compares a block much faster than its characters one by one). */
const BLOCK = 512;

export function commonEnds(a: string, b: string): CommonEnds {
  const most = Math.min(a.length, b.length);
  let head = 0;
  while (head + BLOCK <= most && a.slice(head, head + BLOCK) === b.slice(head, head + BLOCK)) head += BLOCK;
  while (head < most && a.charCodeAt(head) === b.charCodeAt(head)) head++;
  const room = most - head;
  let tail = 0;
  while (tail + BLOCK <= room && a.slice(a.length - tail - BLOCK, a.length - tail) === b.slice(b.length - tail - BLOCK, b.length - tail)) tail += BLOCK;
  while (tail < room && a.charCodeAt(a.length - 1 - tail) === b.charCodeAt(b.length - 1 - tail)) tail++;
  return { head, tail };
}
