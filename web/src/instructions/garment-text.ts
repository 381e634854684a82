/**
 * The text of a garment plan: its header, the rows with plain rows gathered
 * into ranges and two-row repeats, the notes, the colour key and the extra
 * glossary words. The plain-text and Markdown writers call in here for
 * garment plans written in English.
 */
import type { AbbreviationPair } from '../core';
import type { InstructionFormat } from './format-reader';
import type { GarmentInfo } from './garment-mode';
import { colorsInRows, garmentRowWords, stitchWords, type GarmentLine, type GarmentRowContext, type RowWords } from './garment-rows';
import { bustScheduleLines } from './garment-bust';
import { constructionLines } from './garment-construction';
import { garmentRowTexts, toUkSpelling, type GarmentTexts } from './garment-texts';
import type { InstructionPlan, RowPlan } from './plan';
import { colorLabels, rowFormatter } from './row-format';
import type { Wording } from './wording';

export const garmentInfoOf = (plan: InstructionPlan): GarmentInfo | null => (plan.header.garment as GarmentInfo | undefined) ?? null;

/** Garment wording is English only: any other wording writes the standard rows. */
export const writesGarmentText = (plan: InstructionPlan, wording: Wording): boolean =>
  plan.header.garment !== undefined && (wording.locale === 'en' || wording.locale.startsWith('en-'));

const termsOf = (plan: InstructionPlan): 'US' | 'UK' => (plan.header.settings.terms === 'UK' ? 'UK' : 'US');

export type { GarmentLine };

interface Writer {
  t: GarmentTexts;
  ctx: GarmentRowContext;
  prefix: (row: RowPlan) => string;
  /** The row prefix after its number and qualifier (": " by default). */
  prefixRest: string;
}

function writerFor(plan: InstructionPlan, format: InstructionFormat, wording: Wording, tokens: boolean): Writer {
  const t = garmentRowTexts(termsOf(plan));
  const terms = wording.termsFor(plan.header.settings.terms);
  const words = stitchWords(terms.abbr, terms.name, plan.header.stitch);
  const f = rowFormatter(plan, format, { wording, tokens });
  const labels = colorLabels(plan, format, wording);
  const info = garmentInfoOf(plan)!;
  const ctx: GarmentRowContext = {
    plan,
    info,
    t,
    words,
    label: (key) => (tokens ? `\uE000${key}\uE001` : (labels.get(key) ?? `#${key}`)),
    showTotal: format.showTotal,
    totalStyle: format.totalStyle,
    turningChain: plan.header.foundation?.turningChain ?? 1,
    standard: (row) => f.line(row),
  };
  // Only the side qualifies a garment row's number.
  const prefix = (row: RowPlan): string => {
    const base = format.rowPrefix.includes('{q}') ? format.rowPrefix : format.rowPrefix.replace('{n}', '{n}{q}');
    const side = format.showSide && row.side && plan.header.settings.rowOrder === 'alternating' ? wording.msg('qualifierList', { items: wording.word('side', row.side) }) : '';
    return base.replaceAll('{R}', wording.lineWord('rows', row.round === true)).replaceAll('{n}', String(row.number)).replaceAll('{q}', side);
  };
  const template = format.rowPrefix.includes('{q}') ? format.rowPrefix : format.rowPrefix.replace('{n}', '{n}{q}');
  const at = template.indexOf('{n}{q}');
  const prefixRest = at >= 0 ? template.slice(at + 6).replaceAll('{q}', '').replaceAll('{n}', '') : ': ';
  return { t, ctx, prefix, prefixRest };
}

const joinParts = (...parts: string[]) => parts.filter((p) => p !== '').join(' ');

/** The row prefix with its mark before the trailing colon: "Row 12 (WS) - pocket opens: ". */
function markedPrefix(w: Writer, row: RowPlan, mark: string | undefined): string {
  const prefix = w.prefix(row);
  if (!mark) return prefix;
  const rest = w.prefixRest;
  return rest && prefix.endsWith(rest) ? `${prefix.slice(0, prefix.length - rest.length)} - ${mark}${rest}` : `${prefix}${mark}: `;
}

function rowLine(w: Writer, row: RowPlan, words: RowWords): string {
  return markedPrefix(w, row, words.mark) + joinParts(words.clauses, words.count, ...words.after);
}

/** The rows of one stretch of the plan, plain rows in ranges and alternating pairs as a repeat. */
function rowsWithRanges(plan: InstructionPlan, w: Writer, from: number, to: number, lastOfChart: boolean, unfold: boolean): GarmentLine[] {
  const words: RowWords[] = [];
  for (let i = from; i <= to; i++) words.push(garmentRowWords(i, w.ctx));
  const out: GarmentLine[] = [];
  const at = (i: number) => words[i - from]!;
  let i = from;
  while (i <= to) {
    const row = plan.rows[i]!;
    if (!unfold) {
      // Two different rows worked in turn: write both once and repeat them.
      const a = at(i);
      if (a.repeatable && i + 1 <= to && at(i + 1).plain && at(i + 1).sig !== a.sig) {
        let k = i + 2;
        while (k + 1 <= to && at(k).plain && at(k).sig === a.sig && at(k + 1).plain && at(k + 1).sig === at(i + 1).sig) k += 2;
        const count = k - i;
        if (count >= 4) {
          const second = plan.rows[i + 1]!;
          out.push({ text: rowLine(w, row, a), rows: { start: i, end: i, prefix: w.prefix(row) } });
          out.push({ text: rowLine(w, second, at(i + 1)), rows: { start: i + 1, end: i + 1, prefix: w.prefix(second) } });
          const key = row.lead?.kind === 'foundation' ? 'range.repeatFromFoundation' : 'range.repeat';
          out.push({ text: w.t(key, { from: row.number, to: second.number, rows: plan.rows[k - 1]!.number }), rows: { start: i + 2, end: k - 1, prefix: '' } });
          i = k;
          continue;
        }
      }
      // Plain rows alike: one line for all of them.
      if (a.plain) {
        let k = i + 1;
        while (k <= to && at(k).plain && at(k).sig === a.sig) k++;
        if (k - i >= 2) {
          const last = plan.rows[k - 1]!;
          const prefix = w.t('range.rows', { from: row.number, to: last.number }) + w.prefixRest;
          let clauses = a.rangeClauses;
          if (lastOfChart && k - 1 === to) clauses = clauses.replace(`${w.t('range.endTurn')}.`, '.');
          out.push({ text: prefix + joinParts(clauses, a.count), rows: { start: i, end: k - 1, prefix } });
          i = k;
          continue;
        }
      }
    }
    out.push({ text: rowLine(w, row, at(i)), rows: { start: i, end: i, prefix: markedPrefix(w, row, at(i).mark) } });
    i++;
  }
  return out;
}

function pieceHeading(plan: InstructionPlan, w: Writer, index: number, tokens: boolean): string {
  const p = plan.pieces![index]!;
  const rows = p.fromRow === p.toRow ? w.t('piece.row', { from: p.fromRow }) : w.t('piece.rows', { from: p.fromRow, to: p.toRow });
  const lo = Math.min(p.firstTotal, p.lastTotal);
  const hi = Math.max(p.firstTotal, p.lastTotal);
  const sts = lo === hi ? w.t('piece.sts', { n: lo }) : w.t('piece.stsRange', { from: lo, to: hi });
  return w.t('piece.heading', { name: tokens ? `\uE002${index}\uE003` : p.name, rows, sts });
}

/** A crown round, earflap row or edge round: the start, then its operations, like stitches of one colour together. */
function hatRowText(plan: InstructionPlan, w: Writer, index: number): string {
  const { t, ctx } = w;
  const hat = ctx.info.hat!;
  const row = plan.rows[index]!;
  const several = colorsInRows(plan) > 1;
  const color = (key: number) => (several ? t('crochet.color', { color: ctx.label(key) }) : '');
  const parts: string[] = [];
  if (index === 0 || hat.start === 'edge') parts.push(t(hat.start === 'ring' ? 'crochet.ring' : hat.start === 'edge' ? 'crochet.edge' : 'crochet.attach'));
  const scKey = hat.start === 'ring' && index === 0 ? 'crochet.ringStitches' : hat.start === 'edge' ? 'crochet.edgeStitches' : 'crochet.sc';
  const ops = hat.ops[index] ?? [];
  for (let k = 0; k < ops.length; ) {
    const op = ops[k]!;
    if (op[0] === 'sc') {
      let n = 0;
      while (k < ops.length && ops[k]![0] === 'sc' && ops[k]![1] === op[1]) {
        n++;
        k++;
      }
      parts.push(t(scKey, { ...ctx.words, n, color: color(op[1]) }));
      continue;
    }
    if (op[0] === 'inc') {
      parts.push(op[1] !== op[2] && several ? t('crochet.incColors', { ...ctx.words, first: ctx.label(op[1]), second: ctx.label(op[2]) }) : t('crochet.inc', { ...ctx.words, color: color(op[1]) }));
    } else parts.push(t('crochet.dec', { ...ctx.words, color: color(op[1]) }));
    k++;
  }
  if (row.round !== true && index < plan.rows.length - 1) parts.push(t('crochet.turn'));
  const sentence = parts.join(', ');
  const text = `${sentence.charAt(0).toUpperCase()}${sentence.slice(1)}.`;
  return ctx.showTotal ? `${text} ${t('count.total', { n: row.total })}` : text;
}

/** Every line of the rows section, in order. */
export function garmentRowLines(plan: InstructionPlan, format: InstructionFormat, wording: Wording, options: { tokens?: boolean; unfold?: boolean } = {}): GarmentLine[] {
  const tokens = options.tokens === true;
  const w = writerFor(plan, format, wording, tokens);
  const { t, ctx } = w;
  const out: GarmentLine[] = [];
  const pieces = plan.pieces ?? [];
  if (plan.rows.length === 0) return out;
  if (ctx.info.construction) return constructionLines(plan, { ctx, prefix: w.prefix }, ctx.info.construction);
  if (ctx.info.hat) {
    plan.rows.forEach((row, i) => out.push({ text: w.prefix(row) + hatRowText(plan, w, i), rows: { start: i, end: i, prefix: w.prefix(row) } }));
    out.push({ text: t('end.fasten') });
    return out;
  }
  if (pieces.length <= 1) {
    const lead = plan.rows[0]!.lead;
    if (lead?.kind === 'foundation') out.push({ text: t('lead.foundation', { ...ctx.words, chains: lead.chains }) });
    out.push(...rowsWithRanges(plan, w, 0, plan.rows.length - 1, true, options.unfold === true));
    out.push({ text: t('end.fasten') });
    const rpi = ctx.info.gauge?.rowsPer4in;
    if (rpi) {
      const inches = Math.round(((plan.rows[plan.rows.length - 1]!.number * 4) / rpi) * 2) / 2;
      out.push({ text: t(ctx.info.worked === 'folded' ? 'landmark.stripLast' : 'landmark.last', { inches, ending: '' }) });
    }
    return out;
  }
  for (const p of pieces) {
    if (out.length) out.push({ text: '' });
    out.push({ text: pieceHeading(plan, w, p.index, tokens), heading: true });
    const lead = plan.rows[p.rowStart]!.lead;
    if (lead?.kind === 'foundation') out.push({ text: t('lead.foundation', { ...ctx.words, chains: lead.chains }) });
    out.push(...rowsWithRanges(plan, w, p.rowStart, p.rowEnd, false, options.unfold === true));
  }
  return out;
}

const roundHalf = (x: number) => Math.round(x * 2) / 2;

/** The header lines of a garment plan. */
export function garmentHeaderLines(plan: InstructionPlan, wording: Wording): string[] {
  const t = garmentRowTexts(termsOf(plan));
  const terms = wording.termsFor(plan.header.settings.terms);
  const words = stitchWords(terms.abbr, terms.name, plan.header.stitch);
  const info = garmentInfoOf(plan)!;
  const c = info.construction;
  if (info.bust?.passes) return [t('bust.intro', { row: info.bust.row, lead: info.bust.lead, passes: info.bust.widths.length })];
  const circle = c?.kind === 'poncho' && c.type === 'ponchoCircle';
  const joinedRounds = info.worked === 'round' || circle;
  const out = [joinedRounds ? t('header.roundWorked', words) : t('header.worked', { direction: t('header.rowsOf', { ...words, terms: termsOf(plan) }) })];
  if (info.gauge) {
    const widest = plan.rows.reduce((m, r) => Math.max(m, r.total), 0);
    const width = roundHalf((widest * 4) / info.gauge.stitchesPer4in);
    const length = roundHalf((plan.header.chartRows * 4) / info.gauge.rowsPer4in);
    const rounds = plan.rows.length;
    const size = circle
      ? t('header.ponchoRoundSize', { rounds })
      : info.worked === 'round'
        ? c?.kind === 'rounds' && c.opening ? t('header.openingRoundSize', { stitches: widest }) : t('header.pantsRoundSize', { rounds, stitches: widest })
        : info.worked === 'rounds'
          ? t('header.roundSize', { rounds, stitches: widest })
          : info.worked === 'folded' ? t('header.stripSize', { cols: widest, rows: plan.header.chartRows }) : t('header.size', { cols: widest, rows: plan.header.chartRows });
    out.push(
      size,
      t('header.finished', { width, length }),
      t('header.gauge', { stitches: info.gauge.stitchesPer4in, rows: info.gauge.rowsPer4in }),
    );
  }
  if (colorsInRows(plan) === 1) out.push(t('header.oneColor'));
  return out;
}

/** The chart's notes, spelt the UK way with UK terms. */
export function garmentNoteLines(plan: InstructionPlan, wording: Wording): string[] {
  const info = garmentInfoOf(plan)!;
  return [...chartNoteLines(plan, wording, info), ...stripeNoteLines(plan, info), ...bustNoteLines(plan, wording, info)];
}

/** The stripes as runs of columns, then how to work them and which end right-side rows start from. */
function stripeNoteLines(plan: InstructionPlan, info: GarmentInfo): string[] {
  const stripes = info.stripes;
  if (!stripes || stripes.length !== plan.header.chartCols) return [];
  const t = garmentRowTexts(termsOf(plan));
  const label = (key: number) => plan.header.colorKey.find((e) => e.key === key)?.label ?? `#${key}`;
  const runs: string[] = [];
  for (let c = 0; c < stripes.length; ) {
    let n = 0;
    const key = stripes[c]!;
    while (c < stripes.length && stripes[c] === key) {
      n++;
      c++;
    }
    runs.push(`${n} ${label(key)}`);
  }
  const first = plan.rows[0];
  const fromRight = first?.direction === 'rightToLeft';
  return [t('stripes.table', { table: runs.join(', ') }), t('stripes.change'), t(fromRight ? 'stripes.rsFromEnd' : 'stripes.rsFromStart')];
}

/** A front's bust schedule, printed with its notes (the pass chart writes the passes as its rows). */
function bustNoteLines(plan: InstructionPlan, wording: Wording, info: GarmentInfo): string[] {
  const bust = info.bust;
  if (!bust || bust.passes || bust.widths.length === 0) return [];
  const t = garmentRowTexts(termsOf(plan));
  const terms = wording.termsFor(plan.header.settings.terms);
  const words = stitchWords(terms.abbr, terms.name, plan.header.stitch);
  return bustScheduleLines(bust, t, words, (n) => t('count.total', { n }), true);
}

function chartNoteLines(plan: InstructionPlan, wording: Wording, info: GarmentInfo): string[] {
  if (termsOf(plan) !== 'UK') return [...info.notes];
  const us = wording.termsFor('US');
  const uk = wording.termsFor('UK');
  const swaps = Object.keys(us.abbr)
    .filter((k) => us.abbr[k as keyof typeof us.abbr] !== uk.abbr[k as keyof typeof uk.abbr])
    .map((k) => [us.abbr[k as keyof typeof us.abbr], uk.abbr[k as keyof typeof uk.abbr]] as const);
  return info.notes.map((line) => {
    // Each stitch word is swapped once, in one pass, so "sc" → "dc" is not then read as US "dc".
    const pattern = new RegExp(`\\b(${swaps.map(([from]) => from.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')).join('|')})\\b`, 'g');
    const swapped = swaps.length ? line.replace(pattern, (m) => swaps.find(([from]) => from === m)?.[1] ?? m) : line;
    return toUkSpelling(swapped);
  });
}

/** A colour line of the key: "A - Red - 1,234 stitches". */
export function garmentColorKeyLines(plan: InstructionPlan, format: InstructionFormat, wording: Wording): string[] {
  const t = garmentRowTexts(termsOf(plan));
  const labels = colorLabels(plan, format, wording);
  return plan.header.colorKey.map((e) => {
    const label = labels.get(e.key) ?? e.label;
    let name = label === e.name ? e.name : `${label} - ${e.name}`;
    if (format.keyShowsYarn && e.detail) name += ` (${e.detail})`;
    return t('colors.line', { name, count: t('colors.count', { n: e.cells.toLocaleString('en-US') }) });
  });
}

/** The garment words the glossary explains on top of the standard abbreviations. */
export function garmentGlossaryPairs(plan: InstructionPlan, wording: Wording): AbbreviationPair[] {
  const t = garmentRowTexts(termsOf(plan));
  const terms = wording.termsFor(plan.header.settings.terms);
  const words = stitchWords(terms.abbr, terms.name, plan.header.stitch);
  return [
    { abbr: words.sc2tog, meaning: t('gloss.sc2tog') },
    { abbr: 'BLO', meaning: t('gloss.blo') },
  ];
}
