/** A plan as a document: plain text, Markdown, graph notes, one row. */
import { findAbbreviations, type AbbreviationPair } from '../core';
import type { InstructionFormat } from './format-reader';
import { garmentGraphNotes } from './garment-graph';
import { garmentColorKeyLines, garmentGlossaryPairs, garmentHeaderLines, garmentNoteLines, garmentRowLines, writesGarmentText } from './garment-text';
import { detailedHeaderLines, plainSummaryLines } from './header-lines';
import type { InstructionPlan, RowPlan } from './plan';
import { baseFormatFor, blankNamesFoldDigits, colorLabels, planFormat, restoreNames, rowFormatter, type RowFormatter } from './row-format';
import { EN_WORDING, type Wording } from './wording';

export interface TextOptions {
  wording?: Wording;
  includeMakingEssentials?: boolean;
  unfoldRows?: boolean;
}

export interface RowSpan {
  line: number;
  start: number;
  end: number;
  prefix: string;
}

const isGarment = (plan: InstructionPlan) => plan.header.garment !== undefined;

function headerLines(plan: InstructionPlan, format: InstructionFormat, wording: Wording, essentials: boolean): string[] {
  if (format.header !== 'none' && format.header !== 'custom' && writesGarmentText(plan, wording)) {
    return [...garmentHeaderLines(plan, wording), ...garmentNoteLines(plan, wording)];
  }
  switch (format.header) {
    case 'none':
      return [];
    case 'default':
      return essentials ? detailedHeaderLines(plan, wording, { includeMakingEssentials: true }) : plainSummaryLines(plan, wording);
    case 'detailed':
      return detailedHeaderLines(plan, wording, { includeMakingEssentials: essentials });
    case 'custom': {
      const lines = format.headerText.split('\n');
      while (lines.length && lines[lines.length - 1]!.trim() === '') lines.pop();
      return lines;
    }
  }
}

function countText(plan: InstructionPlan, n: number, wording: Wording): string {
  switch (plan.header.kind) {
    case 'c2c':
      return wording.msg('countTiles', { n });
    case 'rows':
      return wording.msg('countBlocks', { n });
    case 'knit':
      return wording.msg('countKnitStitches', { n });
    case 'beads':
    case 'peyote':
    case 'brick':
      return wording.msg('countBeads', { n });
    case 'tunisian':
      return wording.msg('countWorkedStitches', { n });
    default:
      return wording.msg('countSquares', { n });
  }
}

/**
 * One line per colour: label, name, the yarn when asked, and how many
 * squares. `mark` dresses the label (bold in Markdown) and `plain` every
 * other part, so a caller can escape them one by one.
 */
export function colorKeyLines(
  plan: InstructionPlan,
  format: InstructionFormat,
  wording: Wording,
  dress: { mark?: (s: string) => string; plain?: (s: string) => string } = {},
): string[] {
  if (plan.header.kind === 'filet') return [];
  if (writesGarmentText(plan, wording)) return garmentColorKeyLines(plan, format, wording).map(dress.plain ?? ((s: string) => s));
  const mark = dress.mark ?? ((s: string) => s);
  const plain = dress.plain ?? ((s: string) => s);
  const labels = colorLabels(plan, format, wording);
  return plan.header.colorKey.map((e) => {
    const label = labels.get(e.key) ?? e.label;
    const detail = format.keyShowsYarn ? e.detail : '';
    const same = label === e.name;
    return wording.msg('keyLine', {
      same,
      name: same ? mark(e.name) : plain(e.name),
      label: mark(label),
      hasDetail: detail !== '',
      detail: plain(detail),
      count: plain(countText(plan, e.cells, wording)),
    });
  });
}

export function yarnKeyLines(plan: InstructionPlan, format: InstructionFormat, wording: Wording): string[] {
  if (format.yarnKey !== 'key' || plan.header.kind === 'filet') return [];
  const labels = colorLabels(plan, format, wording);
  const out: string[] = [];
  for (const e of plan.header.colorKey) {
    if (e.key === 0 || e.missing) continue;
    const { brand, line, colorName, code } = e.yarn;
    const brandLine = wording.yarnBrandLine(brand, line);
    const withCode = (s: string) => (code ? `${s} #${code}` : s);
    let fields: string[];
    if (colorName && colorName.toLowerCase() !== e.name.toLowerCase()) fields = [e.nameLabel, ...(brandLine ? [brandLine] : []), withCode(colorName)];
    else if (brandLine) fields = [e.nameLabel, withCode(brandLine)];
    else fields = [withCode(e.nameLabel)];
    const hasLabel = format.colorLabel === 'letter' || format.colorLabel === 'code';
    out.push(wording.msg('yarnKeyLine', { hasLabel, label: labels.get(e.key) ?? e.label, fields: fields.join(wording.raw.fieldSeparator) }));
  }
  return out;
}

function finishingLine(plan: InstructionPlan, wording: Wording): string {
  if (plan.header.kind === 'knit') return wording.msg('knitFinish');
  if (plan.header.kind === 'rows' || plan.header.kind === 'c2c') return wording.msg('crochetFinish');
  return '';
}

function peyoteStart(plan: InstructionPlan, f: RowFormatter, wording: Wording): string {
  const p = plan.header.peyote;
  if (!p) return '';
  return wording.msg('peyoteStartLine', { direction: f.directionWord(p.startDirection), runs: f.runList(p.startRuns).join(f.format.runSeparator) });
}

interface RowsBlock {
  /** The rows section with stand-ins for names (see `restoreNames`). */
  lines: string[];
  spans: RowSpan[];
  headingLines: number[];
}

/** The rows section of the text, written once with stand-ins for colour labels and piece names. */
function rowsBlock(plan: InstructionPlan, format: InstructionFormat, wording: Wording, essentials: boolean, unfold = false): RowsBlock {
  if (writesGarmentText(plan, wording)) return garmentRowsBlock(plan, format, wording, unfold);
  const f = rowFormatter(plan, format, { wording, tokens: true });
  const lines: string[] = [];
  const spans: RowSpan[] = [];
  const headingLines: number[] = [];
  const start = peyoteStart(plan, f, wording);
  if (start) lines.push(start);
  const several = (plan.pieces?.length ?? 0) > 1;
  let lastPiece = -1;
  plan.rows.forEach((row, index) => {
    if (several && row.piece !== undefined && row.piece !== lastPiece) {
      if (lastPiece !== -1 && lines[lines.length - 1] !== '') lines.push('');
      const piece = plan.pieces![row.piece]!;
      headingLines.push(lines.length);
      lines.push(f.pieceHeading(piece));
      const lead = f.pieceLead(piece);
      if (lead) lines.push(lead);
      lastPiece = row.piece;
    } else if (format.blankLineBetweenRows && index > 0) lines.push('');
    const prefix = f.prefix(row);
    spans.push({ line: lines.length, start: index, end: index, prefix });
    lines.push(prefix + f.line(row));
    const back = f.returnPass(row);
    if (back) lines.push(back);
    const note = f.note(row, { makingEssentials: essentials });
    if (note) lines.push(`    ${note}`);
  });
  return { lines, spans, headingLines };
}

function garmentRowsBlock(plan: InstructionPlan, format: InstructionFormat, wording: Wording, unfold: boolean): RowsBlock {
  const lines: string[] = [];
  const spans: RowSpan[] = [];
  const headingLines: number[] = [];
  for (const line of garmentRowLines(plan, format, wording, { tokens: true, unfold })) {
    if (line.heading) headingLines.push(lines.length);
    if (line.rows) spans.push({ line: lines.length, ...line.rows });
    lines.push(line.text);
  }
  return { lines, spans, headingLines };
}

function abbreviationsIn(plan: InstructionPlan, format: InstructionFormat, wording: Wording, essentials: boolean, rows: RowsBlock): AbbreviationPair[] {
  if (format.header === 'none') return [];
  // Names are blanked and numbers folded ("a digit stands here"); the rows are
  // then cut at the run separator, so a long chart's text shrinks to its
  // distinct pieces of wording before the glossary is searched.
  const fragments = new Set<string>([format.runSeparator]);
  const add = (line: string) => {
    for (const part of blankNamesFoldDigits(line).split(format.runSeparator || '\n')) fragments.add(part);
  };
  for (const line of headerLines(plan, format, wording, essentials)) add(line);
  for (const line of rows.lines) add(line);
  if (format.showNotes) for (const w of plan.warnings) add(w.message);
  return glossaryFound([...fragments].join('\n'), plan, wording);
}

export function abbreviationsUsed(plan: InstructionPlan, format: InstructionFormat, options: TextOptions = {}): AbbreviationPair[] {
  const wording = options.wording ?? EN_WORDING;
  if (format.header === 'none') return [];
  const essentials = options.includeMakingEssentials === true;
  return abbreviationsIn(plan, format, wording, essentials, rowsBlock(plan, format, wording, essentials));
}

function glossaryFound(text: string, plan: InstructionPlan, wording: Wording): AbbreviationPair[] {
  const base = wording.abbreviationGlossary(wording.termsFor(plan.header.settings.terms));
  if (!writesGarmentText(plan, wording)) return findAbbreviations(text, base, wording.language);
  // The rows may have been searched with their digits folded to 0: "sc2tog" then reads "sc0tog".
  const extra = garmentGlossaryPairs(plan, wording);
  const folded = extra.map((p) => ({ ...p, abbr: blankNamesFoldDigits(p.abbr) }));
  const unfold = new Map(folded.map((p, i) => [p.abbr, extra[i]!.abbr]));
  const seen = new Set<string>();
  return findAbbreviations(text, [...extra, ...folded, ...base], wording.language)
    .map((p) => (unfold.has(p.abbr) ? { ...p, abbr: unfold.get(p.abbr)! } : p))
    .filter((p) => !seen.has(p.abbr) && seen.add(p.abbr) !== undefined);
}

export function instructionsTextWithSpans(
  plan: InstructionPlan,
  format?: InstructionFormat,
  options: TextOptions = {},
): { text: string; rowSpans: RowSpan[]; headingLines: number[] } {
  const wording = options.wording ?? EN_WORDING;
  const fmt = format ?? planFormat(plan, wording).format;
  const essentials = options.includeMakingEssentials === true;
  const suffix = wording.headingSuffix;
  const lines: string[] = [];
  const rowSpans: RowSpan[] = [];
  const headingLines: number[] = [];
  const block = (content: string[]) => {
    if (content.length === 0) return;
    lines.push(...content, '');
  };
  if (fmt.showTitle && plan.header.title) block([plan.header.title]);
  block(headerLines(plan, fmt, wording, essentials));
  const yarn = yarnKeyLines(plan, fmt, wording);
  if (yarn.length) block([wording.msg('yarnHeading') + suffix, ...yarn.map((l) => `  ${l}`)]);
  if (fmt.showColorKey) {
    const key = colorKeyLines(plan, fmt, wording);
    if (key.length) block([wording.msg('colorsHeading') + suffix, ...key.map((l) => `  ${l}`)]);
  }
  const rows = rowsBlock(plan, fmt, wording, essentials, options.unfoldRows === true);
  const abbreviations = abbreviationsIn(plan, fmt, wording, essentials, rows);
  if (abbreviations.length) {
    block([wording.msg('abbreviationsHeading') + suffix, ...abbreviations.map((a) => `  ${wording.msg('abbreviationLine', { abbr: a.abbr, meaning: a.meaning })}`)]);
  }
  const offset = lines.length;
  const labels = colorLabels(plan, fmt, wording);
  const labelOf = (key: number) => labels.get(key) ?? `#${key}`;
  for (const line of rows.lines) lines.push(restoreNames(line, labelOf, plan));
  for (const span of rows.spans) rowSpans.push({ ...span, line: span.line + offset });
  for (const h of rows.headingLines) headingLines.push(h + offset);
  if (rows.lines.length) lines.push('');
  if (essentials && plan.rows.length && !isGarment(plan)) {
    const finish = finishingLine(plan, wording);
    if (finish) lines.push(finish, '');
  }
  if (fmt.showNotes && plan.warnings.length) {
    lines.push(wording.msg('notesHeading') + suffix, ...plan.warnings.map((w) => `  - ${w.message}`), '');
  }
  while (lines.length && lines[lines.length - 1] === '') lines.pop();
  return { text: `${lines.join('\n')}\n`, rowSpans, headingLines };
}

export function instructionsText(plan: InstructionPlan, format?: InstructionFormat, options: TextOptions = {}): string {
  return instructionsTextWithSpans(plan, format, options).text;
}

// ---------------------------------------------------------------------------
// Markdown

/** Escapes the characters Markdown would read as markup. */
export function escapeMarkdown(text: string): string {
  return text.replace(/[\\`*_[\]|<>]/g, (c) => `\\${c}`).replace(/^#/, '\\#');
}

export function instructionsMarkdown(plan: InstructionPlan, format?: InstructionFormat, options: TextOptions = {}): string {
  const wording = options.wording ?? EN_WORDING;
  const fmt = format ?? planFormat(plan, wording).format;
  const essentials = options.includeMakingEssentials === true;
  const out: string[] = [];
  const section = (heading: string, items: string[]) => {
    out.push(`## ${escapeMarkdown(heading)}`, '', ...items, '');
  };
  if (fmt.showTitle && plan.header.title) out.push(`# ${escapeMarkdown(plan.header.title)}`, '');
  const head = headerLines(plan, fmt, wording, essentials);
  if (head.length) {
    if (fmt.header === 'custom') out.push(...head.filter((l) => l.trim() !== '').map((l) => `${escapeMarkdown(l)}  `));
    else if (fmt.header === 'detailed' || (fmt.header === 'default' && essentials)) {
      out.push(`*${escapeMarkdown(head[0]!)}*`, ...head.slice(1).map((l) => `- ${escapeMarkdown(l)}`));
    } else out.push(...head.map((l) => `- ${escapeMarkdown(l)}`));
    out.push('');
  }
  let sections = head.length > 0;
  const yarn = yarnKeyLines(plan, fmt, wording);
  if (yarn.length) {
    section(wording.msg('yarnHeading'), yarn.map((l) => `- ${escapeMarkdown(l)}`));
    sections = true;
  }
  if (fmt.showColorKey) {
    const key = colorKeyLines(plan, fmt, wording, { mark: (s) => `**${escapeMarkdown(s)}**`, plain: escapeMarkdown });
    if (key.length) {
      section(wording.msg('colorsHeading'), key.map((l) => `- ${l}`));
      sections = true;
    }
  }
  const abbreviations = abbreviationsUsed(plan, fmt, options);
  if (abbreviations.length) {
    section(
      wording.msg('abbreviationsHeading'),
      abbreviations.map((a) => `- ${wording.msg('abbreviationLine', { abbr: `**${escapeMarkdown(a.abbr)}**`, meaning: escapeMarkdown(a.meaning) })}`),
    );
    sections = true;
  }
  if (sections) out.push(`## ${escapeMarkdown(wording.msg('rowsHeading'))}`, '');
  if (writesGarmentText(plan, wording)) {
    for (const line of garmentRowLines(plan, fmt, wording, { unfold: options.unfoldRows === true })) {
      if (line.heading) out.push('', `### ${escapeMarkdown(line.text)}`, '');
      else if (line.rows?.prefix) out.push(`- **${escapeMarkdown(line.rows.prefix.trimEnd())}** ${escapeMarkdown(line.text.slice(line.rows.prefix.length))}`);
      else if (line.text) out.push(escapeMarkdown(line.text));
    }
    out.push('');
    if (fmt.showNotes && plan.warnings.length) section(wording.msg('notesHeading'), plan.warnings.map((w) => `- ${escapeMarkdown(w.message)}`));
    while (out.length && out[out.length - 1] === '') out.pop();
    return `${out.join('\n')}\n`;
  }
  const f = rowFormatter(plan, fmt, { wording });
  const start = peyoteStart(plan, f, wording);
  if (start) out.push(`- ${escapeMarkdown(start)}`);
  const several = (plan.pieces?.length ?? 0) > 1;
  let lastPiece = -1;
  for (const row of plan.rows) {
    if (several && row.piece !== undefined && row.piece !== lastPiece) {
      const piece = plan.pieces![row.piece]!;
      out.push('', `### ${escapeMarkdown(f.pieceHeading(piece))}`, '');
      const lead = f.pieceLead(piece);
      if (lead) out.push(escapeMarkdown(lead), '');
      lastPiece = row.piece;
    }
    out.push(`- **${escapeMarkdown(f.prefix(row).trimEnd())}** ${escapeMarkdown(f.line(row))}`);
    const back = f.returnPass(row);
    if (back) out.push(`- ${escapeMarkdown(back)}`);
    const note = f.note(row, { makingEssentials: essentials });
    if (note) out.push(`  - *${escapeMarkdown(note)}*`);
  }
  out.push('');
  if (essentials && plan.rows.length && !isGarment(plan)) {
    const finish = finishingLine(plan, wording);
    if (finish) out.push(escapeMarkdown(finish), '');
  }
  if (fmt.showNotes && plan.warnings.length) section(wording.msg('notesHeading'), plan.warnings.map((w) => `- ${escapeMarkdown(w.message)}`));
  while (out.length && out[out.length - 1] === '') out.pop();
  return `${out.join('\n')}\n`;
}

// ---------------------------------------------------------------------------
// Graph notes and single rows

/** Making notes printed under a chart whose rows are not written out. */
export function graphNotes(plan: InstructionPlan, format?: InstructionFormat, options: { wording?: Wording } = {}): string[] {
  const wording = options.wording ?? EN_WORDING;
  if (writesGarmentText(plan, wording)) return garmentGraphNotes(plan, wording);
  const fmt = format ?? planFormat(plan, wording).format;
  const out = detailedHeaderLines(plan, wording, { includeMakingEssentials: true, graphOnly: true });
  const f = rowFormatter(plan, fmt, { wording });
  const pieces = plan.pieces ?? [];
  for (const piece of pieces) {
    if (pieces.length > 1) out.push(f.pieceHeading(piece));
    const lead = f.pieceLead(piece);
    if (lead) out.push(lead);
    for (let i = piece.rowStart; i <= piece.rowEnd; i++) {
      const row = plan.rows[i]!;
      const notes = shapingNotes(row, f, wording);
      if (notes.length) out.push(`${wording.msg('graphRowNote', { after: false, n: row.number })} ${notes.join(' ')}`);
    }
  }
  const finish = finishingLine(plan, wording);
  if (finish && !out.includes(finish)) out.push(finish);
  const found = glossaryFound(out.join('\n'), plan, wording);
  if (found.length) {
    out.push(wording.msg('abbreviationsHeading') + wording.headingSuffix, ...found.map((a) => wording.msg('abbreviationLine', { abbr: a.abbr, meaning: a.meaning })));
  }
  return out.filter((l) => l.trim() !== '');
}

function shapingNotes(row: RowPlan, f: RowFormatter, wording: Wording): string[] {
  const p = f.parts(row);
  const notes = [p.summary, ...p.before];
  let before = 0;
  let runIndex = 0;
  for (const g of [...(row.gaps ?? [])].sort((a, b) => a.at - b.at)) {
    while (runIndex < g.at) before += row.runs[runIndex++]!.count;
    const operation =
      row.knitStitch !== undefined
        ? wording.msg('knitGapBindOff', { n: g.count })
        : wording.msg('gapChain', { n: g.count, ch: f.terms.abbr.ch });
    notes.push(wording.msg('graphGap', { after: before, operation }));
  }
  notes.push(...p.after, p.end);
  return notes.filter((n) => n);
}

/** One row's text in the chart's base format; the line prefix only when asked. */
export function singleRowText(
  plan: InstructionPlan,
  row: RowPlan,
  options: { wording?: Wording; showDirection?: boolean; includeHeader?: boolean } = {},
): string {
  const wording = options.wording ?? EN_WORDING;
  const fmt = baseFormatFor(plan.header.settings.colorNaming, wording);
  if (options.showDirection !== undefined) fmt.showDirection = options.showDirection;
  const f = rowFormatter(plan, fmt, { wording });
  return (options.includeHeader ? f.prefix(row) : '') + f.line(row);
}
