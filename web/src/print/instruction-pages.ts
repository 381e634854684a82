/**
 * Written instructions over printed pages: the text cut into blocks (a
 * leading block, then one block per row with its note), each block wrapped
 * to the page, and the blocks poured into pages; a block taller than a page
 * is cut into chunks. Cutting is remembered for the few most recent texts
 * because the print dialog lays documents out again on every change.
 */
import type { PrintFonts } from './pdf-page';
import { wrapText, type WrappedLine } from './print-text';
import type { PrintWording } from './print-wording';

export type InstructionState = 'off' | 'included' | 'unavailable' | 'refused' | 'shapingNotSupported';
export type RowSection = 'increase' | 'decrease' | 'shaping';

export interface WrittenRow {
  number: number;
  /** The row's first line exactly as it stands in the text. */
  line: string;
  note?: string;
  section?: RowSection | null;
  verified: boolean;
}

/** A piece of a result of several pieces: its heading line as it stands in the text, before its first row. */
export interface WrittenPiece {
  heading: string;
  /** The piece's own lead text, printed beside its diagram. */
  lead?: string;
  /** Where the piece starts in `rows`. */
  firstRow: number;
  /** The document's piece it draws as a diagram. */
  pieceIndex: number;
}

export interface WrittenInstructions {
  state: InstructionState;
  text: string;
  rows: readonly WrittenRow[];
  /** Two or more pieces, in order; fewer print without piece headings. */
  pieces?: readonly WrittenPiece[];
  /** Why the instructions were refused. */
  reason?: string;
  /** Said beside the first page's heading: the language the rows are written in when it is not the document's. */
  tag?: string;
}

export interface InstructionBlock {
  lines: WrappedLine[];
  row: number | null;
  verified: boolean;
  section: number;
  sectionLabel: string | null;
  /** The first chunk of a row carries its number; later chunks do not. */
  chunk: number;
  /** A piece heading: the heading beside the piece's diagram, its lines the lead. */
  piece?: { index: number; heading: string };
}

export interface InstructionPage {
  kind: 'instructions';
  blocks: InstructionBlock[];
  continued: boolean;
  last: boolean;
  verifiedRows: number;
  pageRows: number;
  range: { first: number; last: number } | null;
  /** The continued section heading a page opens with, when a section runs over from the previous page. */
  heading: string | null;
  /** Beside the heading of the first page. */
  tag: string;
  lede: string[];
  note: string[];
  refs: string[];
}

export const INSTRUCTIONS = {
  size: 9, leading: 12.5, indent: 16, heading: 34, ledeSize: 8, ledeLeading: 11, ledeGap: 8,
  sectionBand: 20, keyItemWidth: 104, keyItemHeight: 13, keyPad: 10, foot: 40,
  diagramWidth: 64, diagramHeight: 40, diagramGap: 10, pieceSize: 9.5, pieceHeading: 13, pieceMargin: 6, pieceKeep: 25,
} as const;

/** The height a block takes on the page. */
export function blockHeight(block: InstructionBlock): number {
  const text = block.lines.length * INSTRUCTIONS.leading;
  if (!block.piece) return text;
  return INSTRUCTIONS.pieceMargin + Math.max(INSTRUCTIONS.diagramHeight, INSTRUCTIONS.pieceHeading + text) + INSTRUCTIONS.pieceMargin;
}
const CACHE_SIZE = 6;

/** The most recent block cuttings, by text, width and section words; the oldest goes first. */
export class InstructionBlockCache {
  private readonly entries = new Map<string, InstructionBlock[]>();

  get(key: string, make: () => InstructionBlock[]): InstructionBlock[] {
    const found = this.entries.get(key);
    if (found) {
      this.entries.delete(key);
      this.entries.set(key, found);
      return found;
    }
    const made = make();
    this.entries.set(key, made);
    while (this.entries.size > CACHE_SIZE) this.entries.delete(this.entries.keys().next().value!);
    return made;
  }

  get size(): number { return this.entries.size; }
}

function sectionLabel(wording: PrintWording, section: RowSection | null | undefined): string | null {
  if (section === 'increase') return wording.sectionIncrease();
  if (section === 'decrease') return wording.sectionDecrease();
  if (section === 'shaping') return wording.sectionShaping();
  return null;
}

const trimTrailingEmpty = (lines: string[]) => {
  while (lines.length && lines[lines.length - 1]!.trim() === '') lines.pop();
  return lines;
};

/** The text cut at each row's line; when a row's line cannot be found the whole text is one block. */
export function cutInstructionBlocks(fonts: PrintFonts, wording: PrintWording, written: WrittenInstructions, width: number): InstructionBlock[] {
  const lines = written.text.split('\n');
  const wrap = (text: string[]) => wrapText(fonts, text.join('\n'), 'sans', INSTRUCTIONS.size, width, INSTRUCTIONS.indent);
  const pieces = (written.pieces?.length ?? 0) >= 2 ? written.pieces! : [];
  const pieceAt = new Map(pieces.map((p) => [p.firstRow, p]));
  const starts: number[] = [];
  const headingLines = new Map<number, number>();
  const whole = () => [{ lines: wrap(trimTrailingEmpty(lines)), row: null, verified: false, section: 0, sectionLabel: null, chunk: 0 }];
  let from = 0;
  for (let i = 0; i < written.rows.length; i++) {
    const piece = pieceAt.get(i);
    if (piece) {
      const at = lines.indexOf(piece.heading, from);
      if (at < 0) return whole();
      headingLines.set(i, at);
      from = at + 1;
    }
    const at = lines.indexOf(written.rows[i]!.line, from);
    if (at < 0) return whole();
    starts.push(at);
    from = at + 1;
  }
  // A row's text runs to the next row or the next piece heading.
  const endOf = (i: number) => headingLines.get(i + 1) ?? starts[i + 1] ?? lines.length;
  const blocks: InstructionBlock[] = [];
  const leading = trimTrailingEmpty(lines.slice(0, headingLines.get(0) ?? starts[0] ?? lines.length));
  if (leading.length) blocks.push({ lines: wrap(leading), row: null, verified: false, section: 0, sectionLabel: null, chunk: 0 });
  let section = 0;
  let label: string | null = null;
  const leadWidth = width - INSTRUCTIONS.diagramWidth - INSTRUCTIONS.diagramGap;
  written.rows.forEach((row, i) => {
    const piece = pieceAt.get(i);
    if (piece) {
      const lead = piece.lead?.trim() ? wrapText(fonts, piece.lead, 'sans', INSTRUCTIONS.size, leadWidth, INSTRUCTIONS.indent) : [];
      blocks.push({ lines: lead, row: null, verified: false, section, sectionLabel: null, chunk: 0, piece: { index: piece.pieceIndex, heading: piece.heading } });
    }
    const own = trimTrailingEmpty(lines.slice(starts[i]!, endOf(i)));
    if (row.note) own.push(row.note);
    const rowLabel = sectionLabel(wording, row.section);
    if (i > 0 && rowLabel !== label) section++;
    label = rowLabel;
    blocks.push({ lines: wrap(own), row: row.number, verified: row.verified, section, sectionLabel: rowLabel, chunk: 0 });
  });
  return blocks;
}

export interface InstructionLayout {
  fonts: PrintFonts;
  wording: PrintWording;
  width: number;
  height: number;
  /** Key items shown as chips above the text. */
  colours: number;
  cache?: InstructionBlockCache;
}

/** The row range a section covers, for its heading. */
function sectionRange(blocks: readonly InstructionBlock[], section: number) {
  const rows = blocks.filter((b) => b.section === section && b.row !== null).map((b) => b.row!);
  return { first: Math.min(...rows), last: Math.max(...rows) };
}

export function instructionPages(written: WrittenInstructions, layout: InstructionLayout): InstructionPage[] {
  const { fonts, wording, width, height } = layout;
  const lede = wrapText(fonts, wording.instructionsLede(), 'sans', INSTRUCTIONS.ledeSize, width).map((l) => l.text);
  const keyStrip = Math.ceil(layout.colours / Math.max(1, Math.floor(width / INSTRUCTIONS.keyItemWidth))) * INSTRUCTIONS.keyItemHeight + INSTRUCTIONS.keyPad;
  const blank = (first: boolean): InstructionPage => ({
    kind: 'instructions', blocks: [], continued: !first, last: false, verifiedRows: 0, pageRows: 0, range: null,
    heading: null, tag: first ? written.tag ?? '' : '', lede: first ? lede : [], note: [], refs: [],
  });
  if (written.state === 'refused') {
    const page = blank(true);
    page.note = [written.reason ?? '', wording.noStitchRefused()].filter(Boolean);
    page.last = true;
    return [page];
  }
  const sectionWords = [wording.sectionIncrease(), wording.sectionDecrease(), wording.sectionShaping()].join('\u0000');
  const key = `${width}\u0000${sectionWords}\u0000${written.rows.map((r) => `${r.number}:${r.line}:${r.note ?? ''}:${r.section ?? ''}`).join('\u0001')}\u0000${(written.pieces ?? []).map((p) => `${p.firstRow}:${p.pieceIndex}:${p.heading}:${p.lead ?? ''}`).join('\u0001')}\u0000${written.text}`;
  const blocks = (layout.cache ?? new InstructionBlockCache()).get(key, () => cutInstructionBlocks(fonts, wording, written, width));
  const capacity = (first: boolean) => Math.max(INSTRUCTIONS.leading,
    height - INSTRUCTIONS.heading - keyStrip - INSTRUCTIONS.foot - (first ? lede.length * INSTRUCTIONS.ledeLeading + INSTRUCTIONS.ledeGap : INSTRUCTIONS.sectionBand));
  const pages: InstructionPage[] = [blank(true)];
  let used = 0;
  let lastSection = -1;
  let piece: string | null = null;
  const place = (block: InstructionBlock, keep: number) => {
    const opens = block.sectionLabel !== null && block.section !== lastSection;
    const cost = blockHeight(block) + (opens ? INSTRUCTIONS.sectionBand : 0);
    let page = pages.at(-1)!;
    if (used + cost + keep > capacity(pages.length === 1) && page.blocks.length > 0) {
      page = blank(false);
      if (block.sectionLabel !== null && !opens) {
        const range = sectionRange(blocks, block.section);
        page.heading = wording.sectionHeadingContinued({ label: block.sectionLabel, ...range });
      } else if (piece !== null && !block.piece) {
        page.heading = wording.pieceHeadingContinued({ piece });
      }
      pages.push(page);
      used = 0;
    }
    if (block.piece) piece = block.piece.heading;
    page.blocks.push(block);
    used += cost;
    lastSection = block.section;
  };
  for (const [i, block] of blocks.entries()) {
    const room = capacity(false);
    // A piece heading keeps a little of what follows it on its page.
    const next = blocks[i + 1];
    const keep = block.piece && next ? Math.min(blockHeight(next), INSTRUCTIONS.pieceKeep) : 0;
    if (blockHeight(block) <= room) { place(block, keep); continue; }
    const per = Math.max(1, Math.floor((room - INSTRUCTIONS.sectionBand) / INSTRUCTIONS.leading));
    for (let at = 0; at < block.lines.length; at += per) place({ ...block, lines: block.lines.slice(at, at + per), chunk: at / per }, 0);
  }
  for (const page of pages) {
    const rows = page.blocks.filter((b) => b.row !== null && b.chunk === 0);
    page.pageRows = rows.length;
    page.verifiedRows = rows.filter((b) => b.verified).length;
    if (rows.length) page.range = { first: Math.min(...rows.map((b) => b.row!)), last: Math.max(...rows.map((b) => b.row!)) };
  }
  pages.at(-1)!.last = true;
  return pages;
}
