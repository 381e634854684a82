/** One row of a plan as text, in a chosen format. */
import type { TermsRecord } from '../core';
import { defaultInstructionFormat, readInstructionFormat, type InstructionFormat } from './format-reader';
import type { ColorKeyEntry, Direction, InstructionPiece, InstructionPlan, RowPlan, Run } from './plan';
import { EN_WORDING, type Wording } from './wording';

export interface RowParts {
  summary: string;
  before: string[];
  runs: string;
  after: string[];
  end: string;
}

export interface RowFormatter {
  format: InstructionFormat;
  wording: Wording;
  terms: TermsRecord;
  prefix(row: RowPlan): string;
  qualifiers(row: RowPlan): string[];
  line(row: RowPlan): string;
  returnPass(row: RowPlan): string;
  note(row: RowPlan, options?: { makingEssentials?: boolean }): string;
  runs(row: RowPlan): string;
  runList(runs: readonly Run[]): string[];
  parts(row: RowPlan): RowParts;
  pieceHeading(piece: InstructionPiece): string;
  pieceLead(piece: InstructionPiece): string;
  labelOf(key: number): string;
  directionWord(d: Direction): string;
  stitchAbbr(): string;
}

/** The format a chart starts from: letters or names as its colour naming says. */
export function baseFormatFor(colorNaming: string | undefined, wording: Wording = EN_WORDING): InstructionFormat {
  const f = defaultInstructionFormat(wording.raw);
  f.colorLabel = colorNaming === 'names' ? 'name' : 'letter';
  f.keyShowsYarn = colorNaming === 'full';
  return f;
}

/** The format a plan is written in: the chart's stored format over its base, with what was wrong in it. */
export function planFormat(plan: InstructionPlan, wording: Wording = EN_WORDING): { format: InstructionFormat; problems: string[] } {
  const s = plan.header.settings;
  return readInstructionFormat(s.format, wording.raw, baseFormatFor(s.colorNaming, wording));
}

/** Labels in the format's colour-label form, unique ignoring case. */
export function colorLabels(plan: InstructionPlan, format: InstructionFormat, wording: Wording): Map<number, string> {
  const out = new Map<number, string>();
  const entries = plan.header.colorKey;
  if (plan.header.kind === 'filet') {
    for (const e of entries) out.set(e.key, e.label);
    return out;
  }
  const form = (e: ColorKeyEntry): string => {
    if (e.key === 0 || e.missing) return e.label;
    const code = e.yarn.code.replace(/^#+/, '');
    switch (format.colorLabel) {
      case 'letter':
        return e.letter;
      case 'name':
        return e.nameLabel;
      case 'code':
        return code ? wording.msg('colorCode', { code }) : e.nameLabel;
      case 'nameCode':
        return code ? wording.msg('colorNameCode', { name: e.nameLabel, code }) : e.nameLabel;
      case 'full': {
        const brandLine = wording.yarnBrandLine(e.yarn.brand, e.yarn.line);
        const inside = brandLine && code ? `${brandLine} #${code}` : code ? `#${code}` : brandLine;
        return inside ? wording.msg('colorFull', { name: e.nameLabel, inside }) : e.nameLabel;
      }
    }
  };
  const dedupe = format.colorLabel === 'code' || format.colorLabel === 'nameCode' || format.colorLabel === 'full';
  const taken = new Set<string>();
  for (const e of entries) {
    const label = form(e);
    let result = label;
    if (dedupe) for (let n = 2; taken.has(result.toUpperCase()); n++) result = wording.msg('dedupeLabel', { label, n });
    taken.add(result.toUpperCase());
    out.set(e.key, result);
  }
  return out;
}

/**
 * Stand-ins for colour labels, piece names and tags in text written with
 * `tokens`: the words around them can then be searched without the names,
 * and the names put back afterwards (`restoreNames`).
 */
const TOKEN = /\uE000(-?\d+)\uE001|\uE002(\d+)\uE003|\uE004(\d+)\uE005/g;

export function restoreNames(text: string, labelOf: (key: number) => string, plan: InstructionPlan): string {
  return text.replace(TOKEN, (_m, key: string | undefined, name: string | undefined, tag: string | undefined) =>
    key !== undefined ? labelOf(Number(key)) : name !== undefined ? (plan.pieces?.[Number(name)]?.name ?? '') : (plan.pieces?.[Number(tag)]?.tag ?? ''),
  );
}

const TOKEN_OR_DIGITS = /\uE000-?\d+\uE001|\uE002\d+\uE003|\uE004\d+\uE005|\d+/g;

/** The text with names blanked and every number written as "0". */
export const blankNamesFoldDigits = (text: string): string => text.replace(TOKEN_OR_DIGITS, (m) => (m.charCodeAt(0) >= 0xe000 ? ' ' : '0'));

export function rowFormatter(plan: InstructionPlan, format?: InstructionFormat, options: { wording?: Wording; tokens?: boolean } = {}): RowFormatter {
  const wording = options.wording ?? EN_WORDING;
  const fmt = format ?? planFormat(plan, wording).format;
  const { header } = plan;
  const kind = header.kind;
  const terms = wording.termsFor(header.settings.terms);
  const labels = colorLabels(plan, fmt, wording);
  const tokens = options.tokens === true;
  const labelOf = (key: number) => (tokens ? `\uE000${key}\uE001` : (labels.get(key) ?? `#${key}`));
  const pieceName = (i: number) => (tokens ? `\uE002${i}\uE003` : (plan.pieces?.[i]?.name ?? ''));
  const pieceTag = (i: number) => (tokens ? `\uE004${i}\uE005` : (plan.pieces?.[i]?.tag ?? ''));
  const dirWord = (d: Direction) => wording.word('direction', d);
  const knit = kind === 'knit';
  const stitchAbbr = () => (Object.hasOwn(terms.abbr, header.stitch) ? terms.abbr[header.stitch as keyof TermsRecord['abbr']] : header.stitch);
  const turning = header.foundation?.turningChain ?? ({ sc: 1, hdc: 2, dc: 3, tr: 4 } as Record<string, number>)[header.stitch] ?? 0;
  const sideWord = (row: RowPlan) => wording.word('side', row.side ?? 'RS');

  const prefix = (row: RowPlan): string => {
    let p = fmt.rowPrefix.includes('{q}') ? fmt.rowPrefix : fmt.rowPrefix.replace('{n}', '{n}{q}');
    const q = qualifiers(row);
    const qText = q.length ? wording.msg('qualifierList', { items: q.join(wording.raw.qualifierSeparator) }) : '';
    return p
      .replaceAll('{R}', wording.lineWord(kind, row.round === true))
      .replaceAll('{n}', String(row.number))
      .replaceAll('{q}', qText);
  };

  function qualifiers(row: RowPlan): string[] {
    const out: string[] = [];
    if (kind === 'c2c') {
      if (fmt.phaseLabels && row.phase) {
        const w = wording.word('phase', row.phase);
        if (w) out.push(w);
      }
      if (row.number >= 2 && fmt.showDirection) {
        out.push(fmt.directionStyle === 'arrows' ? wording.raw.arrow[row.direction] : wording.msg('fromEdge', { edge: wording.word('edge', row.startEdge) }));
      }
      return out;
    }
    if (fmt.showSide && row.side && header.settings.rowOrder === 'alternating') out.push(wording.word('side', row.side));
    if (row.chartCol !== undefined && header.sideToSide) out.push(wording.msg('columnOf', { n: row.chartCol + 1 }));
    if (fmt.showDirection) {
      const d = row.foldDirection ?? row.direction;
      out.push(fmt.directionStyle === 'arrows' ? wording.raw.arrow[d] : dirWord(d));
    }
    if (row.edgeBead) out.push(wording.msg('brickEdgeBeadAt', { edge: wording.word('edge', row.edgeBead) }));
    return out;
  }

  const plainRun = wording.compiled(
    { countFirst: 'runCountFirst', countAfterX: 'runCountAfterX', braced: 'runBraced', countFirstCompact: 'runCompact' }[fmt.runStyle],
  );
  const knitRun = wording.compiled(fmt.runStyle === 'countFirst' ? 'knitRunCountFirst' : 'knitRunCompact');

  function runText(run: Run, knitStitch: 'knit' | 'purl' | undefined): string {
    const n = run.count;
    if (kind === 'filet') {
      if (run.key !== -1 && run.key !== 0) return `${n} ?`;
      const block = run.key === -1;
      switch (fmt.runStyle) {
        case 'countFirst':
          return wording.msg(block ? 'block' : 'space', { n });
        case 'countAfterX':
          return wording.msg('runCountAfterX', { n, label: labelOf(run.key) });
        case 'braced':
          return wording.msg('runBraced', { n, label: labelOf(run.key) });
        case 'countFirstCompact':
          return wording.msg('runCompact', { n, label: wording.msg(block ? 'filetBlockAbbr' : 'filetSpaceAbbr') });
      }
    }
    const label = labelOf(run.key);
    if (knit && knitStitch && (fmt.runStyle === 'countFirst' || fmt.runStyle === 'countFirstCompact')) {
      return knitRun({ st: terms.abbr[knitStitch], n, label });
    }
    return plainRun({ n, label });
  }

  const runList = (runs: readonly Run[], knitStitch?: 'knit' | 'purl') => runs.map((r) => runText(r, knitStitch));

  /** Runs with the gap notes where they fall. */
  function runsWithGaps(row: RowPlan): string {
    const items = runList(row.runs, row.knitStitch);
    const gaps = [...(row.gaps ?? [])].sort((a, b) => b.at - a.at);
    for (const g of gaps) {
      const text = knit ? wording.msg('knitGapBindOff', { n: g.count }) : wording.msg('gapChain', { n: g.count, ch: terms.abbr.ch });
      items.splice(g.at, 0, text);
    }
    return items.join(fmt.runSeparator);
  }

  function totalText(row: RowPlan): string {
    if (!fmt.showTotal) return '';
    const n = row.total;
    let text: string;
    if (fmt.totalStyle === 'number') text = String(n);
    else if (kind === 'knit') text = wording.msg('knitTotal', { n });
    else if (header.unit === 'tiles') text = wording.msg('countTiles', { n });
    else if (header.unit === 'squares') text = wording.msg('countSquares', { n });
    else if (header.unit === 'beads') text = wording.msg('countBeads', { n });
    else if (header.unit === 'ends') text = wording.msg('countEnds', { n });
    else text = wording.msg('countStitches', { n, abbr: stitchAbbr() });
    return wording.msg('totalSuffix', { text });
  }

  function parts(row: RowPlan): RowParts {
    const lead = row.lead;
    const label = (key: number) => labelOf(key);
    let summary = '';
    const before: string[] = [];
    const after: string[] = [];
    if (lead?.kind === 'continue' && row.divide) {
      const parent = plan.pieces?.[lead.from];
      summary = wording.msg('divideSummary', { pieces: parent?.children.length ?? 1, name: pieceName(row.piece ?? 0) });
    } else if (lead?.kind === 'join') summary = wording.msg('joinSummary', { name: pieceName(row.piece ?? 0) });
    else if (lead?.kind === 'merge') summary = wording.msg('mergeSummary', { names: wording.list(lead.parents.map(pieceName)), count: lead.parents.length });
    if (lead?.kind === 'join') {
      const hasSkip = lead.skip > 0;
      before.push(
        knit
          ? wording.msg('knitJoinSkip', { hasSkip, skip: lead.skip, side: sideWord(row), color: label(lead.key) })
          : wording.msg('joinSkip', { hasSkip, fromStart: lead.after === null, skip: lead.skip, row: lead.belowRow, side: sideWord(row), color: label(lead.key) }),
      );
    } else if (lead?.kind === 'merge') {
      const start = wording.msg(knit ? 'knitMergeStart' : 'mergeStart', { side: sideWord(row), color: label(lead.key), piece: pieceName(lead.parents[0]!) });
      const steps: string[] = [];
      lead.parents.forEach((p, k) => {
        steps.push(wording.msg('mergeAcross', { lead: k === 0, name: pieceName(p) }));
        const bridge = lead.bridges[k];
        if (bridge && bridge > 0) steps.push(knit ? wording.msg('knitMergeBridge', { n: bridge }) : wording.msg('mergeBridge', { n: bridge, st: stitchAbbr() }));
      });
      before.push(`${start} ${steps.join(wording.raw.thenSeparator)}.`);
    }
    const s = row.shaping;
    if (s?.startDec) before.push(knit ? wording.msg('knitStartDec', { n: s.startDec }) : wording.msg('shapeStartDec', { n: s.startDec, slSt: terms.abbr.slSt, ch: terms.abbr.ch, tch: turning }));
    if (s?.startInc) {
      before.push(
        knit
          ? wording.msg('knitStartInc', { n: s.startInc })
          : wording.msg('shapeStartInc', { n: s.startInc, ch: terms.abbr.ch, chains: s.startInc + turning, st: stitchAbbr(), into: turning + 1 }),
      );
    }
    if (s?.endInc && !knit) before.push(wording.msg('shapeEndInc', { n: s.endInc, st: stitchAbbr() }));
    for (const g of row.overGaps ?? []) {
      before.push(knit ? wording.msg('knitOverGap', { hasAfter: g.after > 0, after: g.after, n: g.count }) : wording.msg('overGapChain', { hasAfter: g.after > 0, after: g.after, n: g.count, ch: terms.abbr.ch }));
    }
    if (s?.endInc && knit) after.push(wording.msg('knitEndInc', { n: s.endInc }));
    if (s?.endDec) after.push(wording.msg(knit ? 'knitEndDec' : 'shapeEndDec', { n: s.endDec }));
    if (row.divide) {
      const names = wording.list(row.divide.later.map(pieceName));
      after.push(wording.msg(knit ? 'knitDivideStop' : 'divideStop', { leave: row.divide.leave, names, count: row.divide.later.length }));
    }
    let end = '';
    if (row.end === 'fastenOff') end = wording.msg(knit ? 'knitEndBindOff' : 'endFastenOff');
    else if (row.end === 'hold') end = wording.msg(knit ? 'knitEndHold' : 'endHold');
    return { summary, before, runs: runsWithGaps(row), after, end };
  }

  const isShaped = (row: RowPlan) =>
    row.lead !== undefined || row.shaping !== undefined || row.divide !== undefined || !!row.gaps?.length || !!row.overGaps?.length || row.end !== undefined;

  function line(row: RowPlan): string {
    if (!isShaped(row)) return runsWithGaps(row) + totalText(row) + fmt.endMarker;
    const p = parts(row);
    let body = p.runs + totalText(row) + fmt.endMarker;
    const notesFollow = p.after.length > 0 || p.end !== '';
    if (notesFollow && !fmt.endMarker && !/[.!?]$/.test(body)) body += '.';
    return [p.summary, ...p.before, body, ...p.after, p.end].filter((x) => x).join(' ');
  }

  return {
    format: fmt,
    wording,
    terms,
    prefix,
    qualifiers,
    line,
    returnPass: (row) =>
      row.returnRuns && row.returnDirection
        ? wording.msg('tunisianReturn', { direction: dirWord(row.returnDirection), runs: runList(row.returnRuns).join(fmt.runSeparator) })
        : '',
    note: (row, options = {}) => {
      if (!fmt.cornerNotes && !(kind === 'c2c' && options.makingEssentials)) return '';
      if (row.colorChanges) return wording.msg('intarsiaColorChanges', { n: row.colorChanges });
      if (row.cornerMarker) {
        return wording.msg('cornerNote', { corners: row.cornerMarker.corners, inc: row.cornerMarker.increaseEdges, dec: row.cornerMarker.decreaseEdges });
      }
      return '';
    },
    runs: (row) => runsWithGaps(row),
    runList: (runs) => runList(runs),
    parts,
    pieceHeading: (piece) =>
      wording.msg('pieceHeading', { tag: pieceTag(piece.index), name: pieceName(piece.index), from: piece.fromRow, to: piece.toRow, first: piece.firstTotal, last: piece.lastTotal }),
    pieceLead: (piece) => {
      const row = plan.rows[piece.rowStart];
      if (row?.lead?.kind !== 'foundation') return '';
      if (knit) return wording.msg('knitPieceFoundation', { stitches: row.lead.stitches });
      return wording.msg('pieceFoundation', {
        chains: row.lead.chains,
        ch: terms.abbr.ch,
        row: row.number,
        st: stitchAbbr(),
        into: turning + 1,
        stitches: row.lead.stitches,
      });
    },
    labelOf,
    directionWord: dirWord,
    stitchAbbr,
  };
}
