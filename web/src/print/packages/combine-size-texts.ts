/**
 * Written instructions for several sizes at once. Each size's lines are
 * lined up with the others by their wording (the text around the numbers);
 * a line every size shares prints once with its numbers as "20 (24, 28)",
 * lines only some sizes have print under those sizes' headings. The
 * combined text must expand back to exactly each size's own lines, or it is
 * refused rather than printed wrong.
 */

/** A written row as the generator wrote it: its number, its first line as it stands in the text, and whether it was checked. */
export interface SizeTextRow { number: number; line: string; verified: boolean }

export interface SizeText {
  size: string;
  text: string;
  /** The rows of the text, for tightening and the coverage check. */
  rows?: readonly SizeTextRow[];
}

/** The words the combined text needs, in the writing language. */
export interface SizeTextWording {
  sizeHeading(size: string): string;
  allSizes: string;
  /** The label of a run of rows printed as one line ("Rows 3–9"); row runs stay apart without it. */
  rowRange?(from: number, to: number): string;
}

export interface CombineOptions {
  /** Every size in its own block, nothing shared. */
  forceSizeBlocks?: boolean;
  /** Put before a heading line (the printed text's bold mark). */
  headingMark?: string;
  /**
   * The texts come with row provenance (each size's rows as written for its
   * own chart): only the leading lines every size words alike are shared,
   * the rest prints per size under its heading.
   */
  rowProvenance?: boolean;
  /**
   * Plain rows worded alike print as one line over their row range first
   * (charts worked row by row; never garment pieces, whose rows each carry
   * their own shaping). Needs the texts' rows and the wording's `rowRange`.
   */
  tightenRows?: boolean;
}

export type CombinedBlock =
  | { kind: 'shared'; line: string }
  | { kind: 'heading'; line: string; size: string | null }
  | { kind: 'sizeLine'; line: string; size: string };

export interface CombinedSizeText {
  sizes: string[];
  blocks: CombinedBlock[];
  /** The combined lines in print order. */
  lines: string[];
  text: string;
  /** The lines of one size, read back from the combined text. */
  expand(size: string): string[];
}

export class CombineSizeError extends Error {}

/** A number: digits with "." or "," groups, not touching a letter, "_" or another digit. */
const NUMBER = /(?<![\p{L}\p{N}_])\p{Nd}+(?:[.,]\p{Nd}+)*(?![\p{L}\p{N}_])/gu;

interface SplitLine { line: string; parts: string[]; numbers: string[]; signature: string }

export function splitNumbers(line: string): SplitLine {
  const parts: string[] = [];
  const numbers: string[] = [];
  let last = 0;
  for (const match of line.matchAll(NUMBER)) {
    parts.push(line.slice(last, match.index));
    numbers.push(match[0]);
    last = match.index! + match[0].length;
  }
  parts.push(line.slice(last));
  return { line, parts, numbers, signature: parts.join('\u0000') };
}

const linesOf = (text: string) => text.split(/\r\n|\r|\n/).map((l) => l.trim()).filter((l) => l !== '');

interface Row { signature: string; lines: Map<string, SplitLine> }

/** Lines up the next size with the rows so far by the longest common run of wordings; unmatched rows stay before unmatched new lines. */
function align(rows: Row[], size: string, lines: SplitLine[]): Row[] {
  const n = rows.length, m = lines.length;
  const table = Array.from({ length: n + 1 }, () => new Uint32Array(m + 1));
  for (let i = n - 1; i >= 0; i--) {
    for (let j = m - 1; j >= 0; j--) {
      table[i][j] = rows[i].signature === lines[j].signature ? table[i + 1][j + 1] + 1 : Math.max(table[i + 1][j], table[i][j + 1]);
    }
  }
  const out: Row[] = [];
  let i = 0, j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && rows[i].signature === lines[j].signature && table[i][j] === table[i + 1][j + 1] + 1) {
      rows[i].lines.set(size, lines[j]);
      out.push(rows[i++]);
      j++;
    } else if (i < n && (j >= m || table[i + 1][j] >= table[i][j + 1])) {
      out.push(rows[i++]);
    } else {
      out.push({ signature: lines[j].signature, lines: new Map([[size, lines[j]]]) });
      j++;
    }
  }
  return out;
}

function sharedLine(row: Row, sizes: readonly string[]): string {
  const first = row.lines.get(sizes[0])!;
  let out = first.parts[0];
  first.numbers.forEach((number, k) => {
    const all = sizes.map((s) => row.lines.get(s)!.numbers[k]);
    out += all.every((v) => v === number) ? number : `${number} (${all.slice(1).join(', ')})`;
    out += first.parts[k + 1];
  });
  return out;
}

/** The numbers of one size read back from a shared line, given its wording; null when the line does not read that way. */
function readShared(line: string, parts: readonly string[], sizeIndex: number, sizeCount: number): string[] | null {
  if (!line.startsWith(parts[0])) return null;
  let at = parts[0].length;
  const numbers: string[] = [];
  const lead = new RegExp(NUMBER.source, 'uy');
  const group = sizeCount > 1 ? new RegExp(` \\((${NUMBER.source}(?:, ${NUMBER.source}){${sizeCount - 2}})\\)`, 'uy') : null;
  for (let k = 1; k < parts.length; k++) {
    lead.lastIndex = at;
    const found = lead.exec(line);
    if (!found) return null;
    at += found[0].length;
    let value = found[0];
    if (group) {
      group.lastIndex = at;
      const others = group.exec(line);
      if (others) {
        if (sizeIndex > 0) value = others[1].split(', ')[sizeIndex - 1];
        at += others[0].length;
      }
    }
    numbers.push(value);
    if (!line.startsWith(parts[k], at)) return null;
    at += parts[k].length;
  }
  return at === line.length ? numbers : null;
}

/** A line of a size's text and the rows it stands for (none for lines that are not rows). */
interface SpannedLine { line: string; from: number; to: number }

/** The row's line split at its row number: what comes before and after; null when the line does not start with its number. */
function rowLabel(row: SizeTextRow): { head: string; rest: string } | null {
  const split = splitNumbers(row.line);
  if (split.numbers[0] !== String(row.number)) return null;
  return { head: split.parts[0], rest: row.line.slice(split.parts[0].length + split.numbers[0].length) };
}

/**
 * One size's lines with its plain rows tightened: consecutive rows of one
 * line each, numbered one after another, whose lines differ only in the
 * row number, print as one line headed by their row range. Each line keeps
 * the rows it stands for.
 */
export function tightenRows(text: string, rows: readonly SizeTextRow[], rowRange: ((from: number, to: number) => string) | null): SpannedLine[] {
  const lines = linesOf(text);
  const rowAt = new Map<number, SizeTextRow>();
  let at = 0;
  for (const row of rows) {
    const found = lines.indexOf(row.line.trim(), at);
    if (found < 0) continue;
    rowAt.set(found, row);
    at = found + 1;
  }
  const out: SpannedLine[] = [];
  for (let i = 0; i < lines.length; i++) {
    const row = rowAt.get(i);
    if (!row) { out.push({ line: lines[i]!, from: 0, to: -1 }); continue; }
    const label = rowLabel(row);
    let end = i;
    // A row joins the run only when it is a line of its own (the next line starts the next row).
    while (label && rowRange && rowAt.has(end + 1) && (end + 2 >= lines.length || rowAt.has(end + 2))) {
      const next = rowAt.get(end + 1)!;
      const nextLabel = rowLabel(next);
      if (!nextLabel || next.number !== rowAt.get(end)!.number + 1 || nextLabel.head !== label.head || nextLabel.rest !== label.rest) break;
      end++;
    }
    if (end > i && label && rowRange) out.push({ line: `${rowRange(row.number, rowAt.get(end)!.number)}${label.rest}`, from: row.number, to: rowAt.get(end)!.number });
    else out.push({ line: lines[i]!, from: row.number, to: row.number });
    i = end;
  }
  return out;
}

/** Every verified row stands in exactly one line's span, and spans run forward without overlapping. */
function checkCoverage(size: string, spans: readonly SpannedLine[], rows: readonly SizeTextRow[]): void {
  let last = -Infinity;
  const covered = new Map<number, number>();
  for (const span of spans) {
    if (span.to < span.from) continue;
    if (!Number.isInteger(span.from) || !Number.isInteger(span.to) || span.from <= last) throw new CombineSizeError(`invalid combined row provenance for ${size}`);
    last = span.to;
    for (let n = span.from; n <= span.to; n++) covered.set(n, (covered.get(n) ?? 0) + 1);
  }
  for (const row of rows) {
    if (row.verified && covered.get(row.number) !== 1) throw new CombineSizeError(`combined writing does not cover verified rows for ${size}`);
  }
}

export function combineSizeTexts(texts: readonly SizeText[], wording: SizeTextWording, options: CombineOptions = {}): CombinedSizeText {
  const sizes = texts.map((t) => t.size);
  if (new Set(sizes).size !== sizes.length) throw new CombineSizeError('duplicate combined size');
  if (sizes.length === 0) return { sizes: [], blocks: [], lines: [], text: '', expand: () => [] };
  const rowRange = options.tightenRows && wording.rowRange ? wording.rowRange.bind(wording) : null;
  const own = new Map(texts.map((t) => {
    if (!t.rows) return [t.size, linesOf(t.text).map(splitNumbers)];
    const spans = tightenRows(t.text, t.rows, rowRange);
    checkCoverage(t.size, spans, t.rows);
    return [t.size, spans.map((s) => splitNumbers(s.line))];
  }));
  const mark = options.headingMark ?? '';
  const heading = (size: string | null): CombinedBlock => ({ kind: 'heading', size, line: mark + (size === null ? wording.allSizes : wording.sizeHeading(size)) });
  const blocks: CombinedBlock[] = [];
  if (options.rowProvenance) {
    // The shared lead: lines at the same place with the same wording in every size.
    const lists = sizes.map((size) => own.get(size)!);
    let lead = options.forceSizeBlocks ? 0 : Math.min(...lists.map((l) => l.length));
    for (let i = 0; i < lead; i++) {
      if (lists.some((l) => l[i].signature !== lists[0][i].signature)) { lead = i; break; }
    }
    // A split just after a heading line (within two lines) moves back to the heading.
    if (mark) {
      for (let h = lead - 1; h >= Math.max(0, lead - 2); h--) {
        if (lists[0][h].line.startsWith(mark)) { lead = h; break; }
      }
    }
    for (let i = 0; i < lead; i++) {
      const row: Row = { signature: lists[0][i].signature, lines: new Map(sizes.map((size, k) => [size, lists[k][i]])) };
      blocks.push({ kind: 'shared', line: sharedLine(row, sizes) });
    }
    const rest = sizes.map((size, k) => ({ size, lines: lists[k].slice(lead) }));
    if (rest.some((r) => r.lines.length > 0) && (sizes.length > 1 || options.forceSizeBlocks)) {
      for (const { size, lines } of rest) {
        blocks.push(heading(size));
        for (const line of lines) blocks.push({ kind: 'sizeLine', size, line: line.line });
      }
    } else {
      for (const line of rest[0]?.lines ?? []) blocks.push({ kind: 'sizeLine', size: sizes[0], line: line.line });
    }
  } else if (options.forceSizeBlocks) {
    for (const size of sizes) {
      blocks.push(heading(size));
      for (const line of own.get(size)!) blocks.push({ kind: 'sizeLine', size, line: line.line });
    }
  } else {
    let rows: Row[] = (own.get(sizes[0]) ?? []).map((line) => ({ signature: line.signature, lines: new Map([[sizes[0], line]]) }));
    for (const size of sizes.slice(1)) rows = align(rows, size, own.get(size)!);
    let i = 0;
    let afterRun = false;
    while (i < rows.length) {
      if (rows[i].lines.size === sizes.length) {
        if (afterRun && sizes.length >= 2) blocks.push(heading(null));
        afterRun = false;
        blocks.push({ kind: 'shared', line: sharedLine(rows[i], sizes) });
        i++;
        continue;
      }
      let end = i;
      while (end < rows.length && rows[end].lines.size !== sizes.length) end++;
      for (const size of sizes) {
        const mine = rows.slice(i, end).flatMap((row) => (row.lines.has(size) ? [row.lines.get(size)!.line] : []));
        if (mine.length === 0) continue;
        blocks.push(heading(size));
        for (const line of mine) blocks.push({ kind: 'sizeLine', size, line });
      }
      afterRun = true;
      i = end;
    }
  }
  const lines = blocks.map((b) => b.line);
  const expand = (size: string): string[] => {
    const index = sizes.indexOf(size);
    if (index < 0) return [];
    const out: string[] = [];
    for (const block of blocks) {
      if (block.kind === 'sizeLine' && block.size === size) out.push(block.line);
      if (block.kind !== 'shared') continue;
      // The wording is what is left once the numbers and their bracketed companions are taken out.
      const wordingParts = splitNumbers(block.line.replace(new RegExp(` \\((?:${NUMBER.source})(?:, (?:${NUMBER.source}))*\\)`, 'gu'), '')).parts;
      const numbers = readShared(block.line, wordingParts, index, sizes.length);
      if (!numbers) { out.push(block.line); continue; }
      let line = wordingParts[0];
      numbers.forEach((n, k) => { line += n + wordingParts[k + 1]; });
      out.push(line);
    }
    return out;
  };
  for (const size of sizes) {
    const expected = own.get(size)!.map((l) => l.line);
    const got = expand(size);
    if (got.length !== expected.length || got.some((line, k) => line !== expected[k])) {
      throw new CombineSizeError(`combined text round-trip failed for ${size}`);
    }
  }
  return { sizes, blocks, lines, text: lines.join('\n'), expand };
}
