/**
 * A row as sentences for reading aloud. Spoken rows are English only: the
 * voice reads them with an English synthesizer.
 */
import { InstructionVerificationError } from './errors';
import type { InstructionPlan, RowPlan, Run } from './plan';
import { EN_WORDING, type Wording } from './wording';

export interface SpokenRow {
  line: string;
  kind: 'row' | 'round' | 'diagonal' | 'pick';
  number: number;
  head: string;
  steps: string[];
  tail: string[];
}

export const spokenEndOf = (line: string): string => `End of ${line}.`;
export const SPOKEN_LAST_ROW = 'That was the last row.';

const PHASE_WORDS: Record<string, string> = {
  increase: 'increase',
  decrease: 'decrease',
  incDec: 'increase at the start, decrease at the end',
  decInc: 'decrease at the start, increase at the end',
};

/** Characters a synthesizer would read out or stumble on. */
export const cleanForSpeech = (label: string): string =>
  label
    .replace(/[#_*{}[\]<>|\\~^`]/g, ' ')
    .replace(/\s+/g, ' ')
    .trim();

const stitchesCount = (n: number) => (n === 1 ? '1 stitch' : `${n} stitches`);
const capitalised = (s: string) => s.charAt(0).toUpperCase() + s.slice(1);

function unitWord(plan: InstructionPlan, n: number, wording: Wording): string {
  const one = n === 1;
  switch (plan.header.unit) {
    case 'tiles':
      return one ? 'tile' : 'tiles';
    case 'squares':
      return one ? 'square' : 'squares';
    case 'beads':
      return one ? 'bead' : 'beads';
    case 'ends':
      return one ? 'end' : 'ends';
    default: {
      if (plan.header.kind === 'knit') return one ? 'knit stitch' : 'knit stitches';
      const terms = wording.termsFor(plan.header.settings.terms);
      const st = plan.header.stitch as keyof typeof terms.name;
      const name = Object.hasOwn(terms.name, st) ? terms.name[st] : plan.header.stitch;
      if (one) return name;
      if (name.endsWith('stitch')) return `${name}es`;
      if (name.endsWith('chain')) return `${name}s`;
      return name;
    }
  }
}

export function spokenRow(plan: InstructionPlan, row: RowPlan, options: { wording?: Wording; colors?: 'names' | 'letters' } = {}): SpokenRow {
  if (row.verified !== true || row.total !== row.expectedTotal) {
    throw new InstructionVerificationError('totalMismatch', row.number, 'an unverified row is never read aloud', row.expectedTotal, row.total);
  }
  const wording = options.wording ?? EN_WORDING;
  const { header } = plan;
  const kind: SpokenRow['kind'] = header.kind === 'c2c' ? 'diagonal' : header.kind === 'weaving' ? 'pick' : row.round ? 'round' : 'row';
  const line = `${{ diagonal: 'Diagonal', pick: 'Pick', round: 'Round', row: 'Row' }[kind]} ${row.number}`;
  const dirWord = (d: string) => wording.word('direction', d);
  const byKey = new Map(header.colorKey.map((e) => [e.key, e]));
  const colorOf = (key: number): string => {
    const e = byKey.get(key);
    if (!e || e.missing) return `color ${key}`;
    if (options.colors === 'names' && e.nameLabel !== e.letter) return cleanForSpeech(e.nameLabel);
    return `color ${cleanForSpeech(e.letter)}`;
  };
  const runSentence = (run: Run, knitStitch?: 'knit' | 'purl'): string => {
    if (header.kind === 'filet') {
      const word = run.key === -1 ? 'block' : 'space';
      return `${run.count} ${run.count === 1 ? word : `${word}s`}.`;
    }
    if (run.key === 0) return `${run.count}, no stitch.`;
    if (header.kind === 'knit' && knitStitch) return `${knitStitch === 'knit' ? 'Knit' : 'Purl'} ${run.count} ${colorOf(run.key)}.`;
    return `${run.count} ${colorOf(run.key)}.`;
  };

  const qualifiers: string[] = [];
  if (kind === 'diagonal') {
    if (row.phase && PHASE_WORDS[row.phase]) qualifiers.push(PHASE_WORDS[row.phase]!);
  } else if (kind !== 'round') {
    const sideShown = header.kind === 'knit' || (header.settings.rowOrder === 'alternating' && header.kind !== 'tunisian');
    if (row.side && sideShown) qualifiers.push(row.side === 'RS' ? 'right side' : 'wrong side');
    if (row.chartCol !== undefined && header.sideToSide) qualifiers.push(`column ${row.chartCol + 1}`);
    if (header.kind !== 'knit') qualifiers.push(dirWord(row.foldDirection ?? row.direction));
  }
  let head = `${line}.`;
  if (qualifiers.length) head += ` ${capitalised(qualifiers.join(', '))}.`;

  const leadIn: string[] = [];
  if (header.peyote && row === plan.rows[0]) {
    leadIn.push(`First, string these beads, ${dirWord(header.peyote.startDirection)}.`, ...header.peyote.startRuns.map((r) => runSentence(r)));
  }
  if (row.edgeBead) leadIn.push(`The bead at the ${wording.word('edge', row.edgeBead)} end goes on the edge thread.`);
  const names = (indexes: number[]) => {
    const list = indexes.map((i) => plan.pieces?.[i]?.name ?? '');
    return list.length <= 1 ? (list[0] ?? '') : `${list.slice(0, -1).join(', ')} and ${list[list.length - 1]}`;
  };
  const pieceName = row.piece !== undefined ? (plan.pieces?.[row.piece]?.name ?? '') : '';
  const lead = row.lead;
  if (lead?.kind === 'continue' && row.divide) {
    const parent = plan.pieces?.[lead.from];
    leadIn.push(`The work divides into ${parent?.children.length ?? 2} pieces here. Make ${pieceName} first.`);
  }
  if (lead?.kind === 'join') {
    leadIn.push(
      lead.skip > 0
        ? `Now make ${pieceName}. Skip the next ${stitchesCount(lead.skip)} of the row below. No stitch there. Join the yarn in the next stitch.`
        : `Now make ${pieceName}. Join the yarn in the next stitch of the row below.`,
    );
  }
  if (lead?.kind === 'merge') {
    const bridge = lead.bridges.reduce((s, b) => s + b, 0);
    leadIn.push(
      `This row joins ${names(lead.parents)} into one piece.${bridge > 0 ? ` Make ${stitchesCount(bridge)} over the gap. No stitch below them.` : ''}`,
    );
  }
  const s = row.shaping;
  if (s?.startDec) leadIn.push(`Skip the first ${stitchesCount(s.startDec)}. No stitch there.`);
  if (s?.startInc) leadIn.push(`Add ${stitchesCount(s.startInc)} at the start.`);
  if (s?.endInc) leadIn.push(`The last ${stitchesCount(s.endInc)} go past the end of the row below.`);
  for (const g of row.overGaps ?? []) leadIn.push(`Work ${stitchesCount(g.count)} over the gap.`);
  if (leadIn.length) head += ` ${leadIn.join(' ')}`;

  const steps: string[] = [];
  const gapsAt = new Map<number, number[]>();
  for (const g of row.gaps ?? []) gapsAt.set(g.at, [...(gapsAt.get(g.at) ?? []), g.count]);
  row.runs.forEach((run, i) => {
    for (const n of gapsAt.get(i) ?? []) steps.push(`Skip ${n}. No stitch there.`);
    steps.push(runSentence(run, row.knitStitch));
  });
  if (row.returnRuns && row.returnDirection) {
    row.returnRuns.forEach((run, i) => {
      const sentence = runSentence(run);
      steps.push(i === 0 ? `Return pass, ${dirWord(row.returnDirection!)}. ${sentence}` : sentence);
    });
  }

  const tail: string[] = [`${row.total} ${unitWord(plan, row.total, wording)} in all.`];
  if (row.cornerMarker) tail.push('This diagonal reaches a corner, so the shaping changes on the next one.');
  if (s?.endDec) tail.push(`Stop here and turn. Leave the last ${stitchesCount(s.endDec)}. No stitch there.`);
  if (row.divide) tail.push(`Stop here and turn. No stitch in the shaded area. Leave the other ${stitchesCount(row.divide.leave)} for the other pieces.`);
  const knit = header.kind === 'knit';
  if (row.end === 'fastenOff') tail.push(knit ? 'Bind off all stitches.' : 'Fasten off.');
  if (row.end === 'hold') tail.push(knit ? 'Leave these stitches on a holder.' : 'Fasten off. A later row joins this piece to the others.');
  return { line, kind, number: row.number, head, steps, tail };
}

export function spokenRowSentences(plan: InstructionPlan, row: RowPlan, options: { wording?: Wording; colors?: 'names' | 'letters' } = {}): string[] {
  const r = spokenRow(plan, row, options);
  return [r.head, ...r.steps, ...r.tail];
}
