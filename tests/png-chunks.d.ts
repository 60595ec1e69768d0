// Types for the generic PNG chunk packages that the interoperability tests use as a peer (they
// ship none).
declare module 'png-chunks-extract' {
  /** Splits a PNG file into its chunks, IEND included; throws on a damaged file. */
  export default function extract(data: Uint8Array): { name: string; data: Uint8Array }[];
}

declare module 'png-chunks-encode' {
  /** Joins chunks into a PNG file with fresh CRCs. */
  export default function encode(chunks: readonly { name: string; data: Uint8Array }[]): Uint8Array;
}

declare module 'png-chunk-text' {
  /** A tEXt chunk of a Latin-1 keyword and text. */
  export function encode(keyword: string, text: string): { name: 'tEXt'; data: Uint8Array };
  /** A tEXt chunk's keyword and text; throws on a second NUL. */
  export function decode(data: Uint8Array | { name: string; data: Uint8Array }): { keyword: string; text: string };
}
