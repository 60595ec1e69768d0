// Where two texts differ: the lengths of the head and the tail they share.

export interface CommonEnds {
  /** How many characters at the start the two share. */
  readonly head: number;
  /** How many at the end, not counting any of the head. */
  readonly tail: number;
}

export function commonEnds(a: string, b: string): CommonEnds {
  const most = Math.min(a.length, b.length);
  let head = 0;
  while (head < most && a.charCodeAt(head) === b.charCodeAt(head)) head++;
  let tail = 0;
  while (tail < most - head && a.charCodeAt(a.length - 1 - tail) === b.charCodeAt(b.length - 1 - tail)) tail++;
  return { head, tail };
}
