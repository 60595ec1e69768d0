// The code box's geometry and colours, and the pure parts of its section bands: the mirror text
// (the box's text split at section and link bounds) and the band rows read from measured line
// boxes.
import type { BioLink, BioSection, LinkKind } from './scan.ts';

export const BAND_LINE_HEIGHT = 20;
export const BAND_TOP_PADDING = 8;
export const CODE_BOX_PADDING = '8px 12px';
export const CODE_FONT_SIZE = 14;

export const BAND_FILL_COLORS: readonly string[] = [
  'rgba(251, 146, 60, 0.09)',
  'rgba(96, 165, 250, 0.09)',
  'rgba(52, 211, 153, 0.09)',
  'rgba(167, 139, 250, 0.09)',
  'rgba(244, 114, 182, 0.09)',
  'rgba(250, 204, 21, 0.08)',
];

export const BAND_EDGE_COLORS: readonly string[] = [
  'rgba(251, 146, 60, 0.75)',
  'rgba(96, 165, 250, 0.75)',
  'rgba(52, 211, 153, 0.75)',
  'rgba(167, 139, 250, 0.75)',
  'rgba(244, 114, 182, 0.75)',
  'rgba(250, 204, 21, 0.75)',
];

export const CURRENT_SECTION_RING = 'inset 0 0 0 1px rgba(251, 146, 60, 0.6)';
export const LINK_BAND_FILL = 'rgba(56, 189, 248, 0.2)';
export const LINK_BAND_EDGE = '3px solid rgba(56, 189, 248, 0.85)';

/** The chip naming the current link's kind; "other" takes its background from a theme hook. */
export const LINK_KIND_CHIP_COLORS: Readonly<Record<LinkKind, { readonly background?: string; readonly text: string }>> =
  Object.freeze({
    image: { background: 'rgb(2 74 112 / 0.7)', text: 'oklch(82.8% .111 230.318)' },
    janitor: { background: 'rgb(77 23 154 / 0.7)', text: 'oklch(81.1% .111 293.571)' },
    guide: { background: 'rgb(0 78 59 / 0.7)', text: 'oklch(84.5% .143 164.978)' },
    other: { text: '#d4d4d4' },
  });

/** The colour index of a section id. */
export function bandColorIndex(sectionId: number): number {
  return ((sectionId % 6) + 6) % 6;
}

/** One painted row of the code box. */
export interface OverlayBand {
  readonly key: string;
  readonly top: number;
  readonly height: number;
  readonly sectionId: number;
  readonly link: boolean;
}

/** A piece of the mirror text: plain, a section's own text, or a section holding the current link. */
export type MirrorPiece =
  | { readonly kind: 'text'; readonly text: string }
  | {
      readonly kind: 'section';
      readonly id: number;
      readonly before: string;
      /** The current link's value, when the link lies wholly inside this section. */
      readonly link: string | null;
      readonly after: string;
    };

/** Splits the box's text at the sections' bounds, marking the current link inside its section. */
export function mirrorPieces(text: string, sections: readonly BioSection[], link: BioLink | null): MirrorPiece[] {
  const pieces: MirrorPiece[] = [];
  let cursor = 0;
  for (const section of sections) {
    if (section.start > cursor) pieces.push({ kind: 'text', text: text.slice(cursor, section.start) });
    if (link && link.start >= section.start && link.end <= section.end) {
      pieces.push({
        kind: 'section',
        id: section.id,
        before: text.slice(section.start, link.start),
        link: text.slice(link.start, link.end),
        after: text.slice(link.end, section.end),
      });
    } else {
      pieces.push({ kind: 'section', id: section.id, before: text.slice(section.start, section.end), link: null, after: '' });
    }
    cursor = Math.max(cursor, section.end);
  }
  if (cursor < text.length) pieces.push({ kind: 'text', text: text.slice(cursor) });
  return pieces;
}

/** One line of the mirror: the pieces of one line of the text, its line feed included. */
export interface MirrorLine {
  /** Equal for lines drawn alike but for the numbers of their sections; unique within one list. */
  readonly key: string;
  readonly pieces: readonly MirrorPiece[];
  /** The ids of the line's section pieces, in order. */
  readonly sectionIds: readonly number[];
}

/** Appends a run of one kind to a line, joining it to the line's last piece where that continues. */
function placeRun(line: MirrorPiece[], run: string, sectionId: number | null, link: boolean): void {
  const last = line[line.length - 1] as MirrorPiece | undefined;
  if (sectionId === null) {
    if (last?.kind === 'text') line[line.length - 1] = { kind: 'text', text: last.text + run };
    else line.push({ kind: 'text', text: run });
    return;
  }
  const same = last?.kind === 'section' && last.id === sectionId ? last : null;
  if (link) {
    if (same && same.after === '') line[line.length - 1] = { ...same, link: (same.link ?? '') + run };
    else line.push({ kind: 'section', id: sectionId, before: '', link: run, after: '' });
  } else if (same) {
    line[line.length - 1] = same.link === null ? { ...same, before: same.before + run } : { ...same, after: same.after + run };
  } else {
    line.push({ kind: 'section', id: sectionId, before: run, link: null, after: '' });
  }
}

/**
 * The mirror text split into lines, so that an edit lays out again only the lines it touched. Each
 * line keeps its line feed in the piece that holds it; a last line without text is left out (it
 * has no line box either way).
 */
export function mirrorLines(text: string, sections: readonly BioSection[], link: BioLink | null): MirrorLine[] {
  const lines: MirrorPiece[][] = [[]];
  const add = (part: string, sectionId: number | null, isLink: boolean): void => {
    let from = 0;
    while (from < part.length) {
      const lf = part.indexOf('\n', from);
      const to = lf < 0 ? part.length : lf + 1;
      placeRun(lines[lines.length - 1], part.slice(from, to), sectionId, isLink);
      if (lf >= 0) lines.push([]);
      from = to;
    }
  };
  for (const piece of mirrorPieces(text, sections, link)) {
    if (piece.kind === 'text') {
      add(piece.text, null, false);
    } else {
      add(piece.before, piece.id, false);
      if (piece.link !== null) add(piece.link, piece.id, true);
      add(piece.after, piece.id, false);
    }
  }
  if (lines[lines.length - 1].length === 0) lines.pop();
  const seen = new Map<string, number>();
  return lines.map((pieces) => {
    // Without the numbers: a section added above renumbers every one below, which draws alike.
    // Each piece as its kind and lengths, then its text: no two different lines share a key.
    let base = '';
    for (const p of pieces) {
      base +=
        p.kind === 'section'
          ? `s${p.before.length},${p.link?.length ?? -1},${p.after.length}:${p.before}${p.link ?? ''}${p.after}`
          : `t${p.text.length}:${p.text}`;
    }
    const n = seen.get(base) ?? 0;
    seen.set(base, n + 1);
    const sectionIds = pieces.flatMap((p) => (p.kind === 'section' ? [p.id] : []));
    return { key: n === 0 ? base : `${base}#${n}`, pieces, sectionIds };
  });
}

/**
 * A line's bands with rows counted from the line's first row, and how many rows it takes. The
 * bands' `sectionId` is the place of their section among the line's sections (0 for the first);
 * `sectionIds` gives each place its section id.
 */
export interface LineBands {
  readonly rows: number;
  readonly bands: readonly OverlayBand[];
  readonly sectionIds: readonly number[];
}

/** A line's bands placed in the whole mirror: rows moved down by `offset`, sections by their ids. */
export function placeLineBands(line: LineBands, offset: number): OverlayBand[] {
  const placed: OverlayBand[] = [];
  const seen = new Set<string>();
  for (const band of line.bands) {
    const row = Math.round((band.top - BAND_TOP_PADDING) / BAND_LINE_HEIGHT) + offset;
    const sectionId = line.sectionIds[band.sectionId];
    const key = `${band.link ? 'l' : 's'}-${sectionId}-${row}`;
    if (seen.has(key)) continue;
    seen.add(key);
    placed.push({ ...band, key, sectionId, top: BAND_TOP_PADDING + row * BAND_LINE_HEIGHT });
  }
  return placed;
}

/**
 * The bands of the whole mirror from those of its lines, placed, in the order of the marked
 * elements (sections by id, each section's own rows before its link's). Rows of different lines
 * differ, so no key repeats.
 */
export function joinPlacedBands(lines: Iterable<readonly OverlayBand[]>): OverlayBand[] {
  const bands: OverlayBand[] = [];
  const links: OverlayBand[] = [];
  for (const line of lines) for (const band of line) (band.link ? links : bands).push(band);
  if (links.length === 0) return bands;
  // Both lists run in order of section ids: merge them, each link row after its section's own.
  const merged: OverlayBand[] = [];
  let b = 0;
  for (const link of links) {
    while (b < bands.length && bands[b].sectionId <= link.sectionId) merged.push(bands[b++]);
    merged.push(link);
  }
  while (b < bands.length) merged.push(bands[b++]);
  return merged;
}

/** The bands of the whole mirror from its lines, top to bottom. */
export function bandsFromLines(lines: Iterable<LineBands>): OverlayBand[] {
  const placed: OverlayBand[][] = [];
  let offset = 0;
  for (const line of lines) {
    placed.push(placeLineBands(line, offset));
    offset += line.rows;
  }
  return joinPlacedBands(placed);
}

/** A measured line box of a marked mirror element, relative to nothing in particular. */
export interface MarkedRect {
  readonly sectionId: number;
  readonly link: boolean;
  readonly top: number;
  readonly width: number;
  readonly height: number;
}

/** The band rows of measured line boxes: one band per key (section or link row), in order. */
export function bandsFromRects(rects: Iterable<MarkedRect>, mirrorTop: number): OverlayBand[] {
  const bands: OverlayBand[] = [];
  const seen = new Set<string>();
  for (const rect of rects) {
    if (rect.width <= 0 || rect.height <= 0) continue;
    const row = Math.floor((rect.top - mirrorTop - BAND_TOP_PADDING) / BAND_LINE_HEIGHT + 0.5);
    const key = `${rect.link ? 'l' : 's'}-${rect.sectionId}-${row}`;
    if (seen.has(key)) continue;
    seen.add(key);
    bands.push({
      key,
      top: BAND_TOP_PADDING + row * BAND_LINE_HEIGHT,
      height: BAND_LINE_HEIGHT,
      sectionId: rect.sectionId,
      link: rect.link,
    });
  }
  return bands;
}

/** Whether two band lists paint the same. */
export function sameBands(a: readonly OverlayBand[], b: readonly OverlayBand[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) {
    if (a[i].key !== b[i].key || a[i].top !== b[i].top) return false;
  }
  return true;
}

/** The first section spanning the caret line, or null. */
export function sectionAtLine(sections: readonly BioSection[], line: number): BioSection | null {
  return sections.find((s) => s.startLine <= line && line <= s.endLine) ?? null;
}

/** The stretch of the mirror, in pixels from its top, whose bands are painted. */
export interface PaintWindow {
  readonly from: number;
  readonly to: number;
}

/** Painting reaches this far beyond what can be seen, in steps of this size. */
const PAINT_MARGIN = 800;
const PAINT_STEP = 400;

/**
 * The part of the mirror to paint: what lies inside both the layer and the window, widened by a
 * margin and rounded out to whole steps, so small scrolls change nothing.
 */
export function paintWindow(layerTop: number, layerHeight: number, scrollTop: number, windowHeight: number): PaintWindow {
  const top = Math.max(0, -layerTop) + scrollTop;
  const bottom = Math.max(0, Math.min(layerHeight, windowHeight - layerTop)) + scrollTop;
  return {
    from: Math.floor((top - PAINT_MARGIN) / PAINT_STEP) * PAINT_STEP,
    to: Math.ceil((bottom + PAINT_MARGIN) / PAINT_STEP) * PAINT_STEP,
  };
}
