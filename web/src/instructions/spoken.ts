/**
 * A row as sentences for reading aloud: no abbreviations, no symbols, colours
 * by name or letter, and the row cut into sentences that can be stepped
 * through one colour run at a time.
 */
import { voiceStrings } from '../strings/en-voice';
import { InstructionVerificationError } from './errors';
import { messageFormatter, type MessageArgs } from './message';
import type { InstructionPlan, RowPlan, Run } from './plan';
import { rowFormatter } from './row-format';
import { EN_WORDING, type Wording } from './wording';

export interface SpokenRow {
  line: string;
  kind: 'row' | 'round' | 'diagonal' | 'pick';
  number: number;
  head: string;
  steps: string[];
  tail: string[];
}

/** The sentences that are spoken, from the interface's "readAloud.say." texts. */
export interface SpokenWording {
  say(key: string, args?: MessageArgs): string;
  /** The interface's own name for a stitch in a convention, when it has one. */
  stitchName(stitch: string, convention: string): string | undefined;
}

const SAY = 'readAloud.say.';

/** A spoken wording over an interface text table; missing texts fall back to English. */
export function spokenWording(text: (key: string) => string | undefined, locale = 'en'): SpokenWording {
  const formatter = messageFormatter(locale);
  return {
    say(key, args = {}) {
      const full = SAY + key;
      const message = text(full) ?? (Object.hasOwn(voiceStrings, full) ? voiceStrings[full]! : full);
      return formatter.format(message, args);
    },
    stitchName: (stitch, convention) => text(`instructions.stitchName.${stitch}.${convention}`),
  };
}

export const EN_SPOKEN: SpokenWording = spokenWording(() => undefined);

export interface SpokenOptions {
  /** How colours are said; names unless letters are asked for. */
  colors?: 'names' | 'letters';
  /** The spoken sentences; English unless given. */
  say?: SpokenWording;
  /** The instruction language the written line and stitch table come from. */
  wording?: Wording;
}

export const spokenEndOf = (line: string, say: SpokenWording = EN_SPOKEN): string => say.say('endOfLine', { line });
export const spokenLastRow = (say: SpokenWording = EN_SPOKEN): string => say.say('lastLine');
export const SPOKEN_LAST_ROW = spokenLastRow();

/** Characters a synthesizer would read out or stumble on. */
export const cleanForSpeech = (label: string): string =>
  label
    .replace(/[#_*{}[\]<>|\\~^`]/g, ' ')
    .replace(/\s+/g, ' ')
    .trim();

const capitalised = (s: string) => s.charAt(0).toUpperCase() + s.slice(1);

/** "1 single crochet", "2 slip stitches", "3 chains": the count with the stitch's name. */
export function stitchCount(count: number, name: string): string {
  if (count === 1) return `1 ${name}`;
  if (name.endsWith('stitch')) return `${count} ${name}es`;
  if (name.endsWith('chain')) return `${count} ${name}s`;
  return `${count} ${name}`;
}

function basicStitchName(plan: InstructionPlan, wording: Wording, say: SpokenWording): string {
  const convention = plan.header.settings.terms ?? 'US';
  const own = say.stitchName(plan.header.stitch, String(convention));
  if (own) return own;
  const terms = wording.termsFor(convention);
  return Object.hasOwn(terms.name, plan.header.stitch) ? terms.name[plan.header.stitch as keyof typeof terms.name] : plan.header.stitch;
}

const wholeWord = (word: string) => new RegExp(`(?<![\\p{L}\\p{N}])${word}(?![\\p{L}\\p{N}])`, 'gu');

/** A crochet row's written line with its abbreviations spelled out, in a fixed order. */
export function spellOutCrochet(line: string, stitch: string): string {
  const rules: [RegExp, string][] = [
    [wholeWord('(?:sc|dc)2tog'), `${stitch} two together`],
    [wholeWord('f(?:sc|dc)'), `foundation ${stitch}`],
    [wholeWord('BLO'), 'back loop only'],
    [wholeWord('sl st'), 'slip stitch'],
    [wholeWord('(?:sc|dc)'), stitch],
    [wholeWord('ch'), 'chain'],
    [wholeWord('sts'), 'stitches'],
    [wholeWord('st'), 'stitch'],
  ];
  let out = cleanForSpeech(line);
  for (const [pattern, words] of rules) out = out.replace(pattern, () => words);
  return out;
}

const spelledOut = (plan: InstructionPlan, row: RowPlan): boolean => {
  if ((row as { crochet?: unknown }).crochet === true) return true;
  const advances = plan.header.garment?.ribJoinAdvances;
  return Array.isArray(advances) ? advances.length > 0 : advances === true;
};

export function spokenRow(plan: InstructionPlan, row: RowPlan, options: SpokenOptions = {}): SpokenRow {
  if (row.verified !== true || row.total !== row.expectedTotal) {
    throw new InstructionVerificationError('totalMismatch', row.number, 'an unverified row is never read aloud', row.expectedTotal, row.total);
  }
  const say = options.say ?? EN_SPOKEN;
  const wording = options.wording ?? EN_WORDING;
  const letters = options.colors === 'letters';
  const { header } = plan;
  const knit = header.kind === 'knit';
  const kind: SpokenRow['kind'] = header.kind === 'c2c' ? 'diagonal' : row.round ? 'round' : header.kind === 'weaving' ? 'pick' : 'row';
  const line = say.say(`line.${kind}`, { n: row.number });
  const direction = (d: string) => say.say(`direction.${d}`);
  const many = (key: string, n: number) => say.say(key, { n });

  // Named as the runs ask for them: a row uses few of a chart's colours.
  const colorNames = new Map<number, string>();
  const colorOf = (key: number): string => {
    let said = colorNames.get(key);
    if (said === undefined) {
      const e = header.colorKey.find((entry) => entry.key === key);
      const letter = e ? cleanForSpeech(e.letter) : '';
      const name = e ? cleanForSpeech(e.nameLabel) : '';
      const asLetter = say.say('letter', { letter: !e || e.missing || letter === '' ? key : letter });
      said = !e || e.missing || letters || name === '' || name === letter ? asLetter : name;
      colorNames.set(key, said);
    }
    return said;
  };
  const runSentence = (run: Run): string => {
    if (header.kind === 'filet') return say.say(run.key === -1 ? 'block' : 'space', { count: run.count });
    if (run.key === 0) return say.say('empty', { count: run.count });
    if (row.knitStitch) {
      return say.say('knitRun', { stitch: capitalised(row.knitStitch), count: run.count, color: colorOf(run.key) });
    }
    return say.say('run', { count: run.count, color: colorOf(run.key) });
  };

  const qualifiers: string[] = [];
  if (kind === 'diagonal') {
    const phase = row.phase ? say.say(`phase.${row.phase}`) : '';
    if (phase) qualifiers.push(phase);
  } else if (kind !== 'round') {
    const sideShown = knit || (header.settings.rowOrder === 'alternating' && header.kind !== 'tunisian');
    if (row.side && sideShown) qualifiers.push(say.say(`side.${row.side}`));
    if (row.chartCol !== undefined) qualifiers.push(many('column', row.chartCol + 1));
    if (!knit) qualifiers.push(direction(row.foldDirection ?? row.direction));
  }
  let head = qualifiers.length
    ? say.say('head', { line, qualifiers: capitalised(qualifiers.join(say.say('qualifierSeparator'))) })
    : say.say('headPlain', { line });

  const opening: string[] = [];
  if (header.peyote && header.peyote.startRuns.length > 0 && row === plan.rows[0]) {
    opening.push(say.say('peyoteStart', { direction: direction(header.peyote.startDirection) }), ...header.peyote.startRuns.map(runSentence));
  }
  if (row.edgeBead) opening.push(say.say(`brickEdge.${row.edgeBead}`));
  const pieceName = (index: number | undefined): string => {
    if (index === undefined) return '';
    const name = cleanForSpeech(plan.pieces?.[index]?.name ?? '');
    return name || String(index + 1);
  };
  const lead = row.lead;
  if (lead?.kind === 'continue' && row.divide) {
    const parent = plan.pieces?.[lead.from];
    const pieces = parent ? parent.children.length : row.divide.later.length + 1;
    opening.push(say.say('shape.divideFirst', { pieces, name: pieceName(row.piece) }));
  }
  if (lead?.kind === 'join') {
    opening.push(say.say(lead.skip > 0 ? 'shape.join' : 'shape.joinNoSkip', { name: pieceName(row.piece), skip: lead.skip }));
  }
  if (lead?.kind === 'merge') {
    const names = lead.parents.map(pieceName);
    const joined = names.length <= 1 ? (names[0] ?? '') : say.say('shape.namesJoin', { first: names.slice(0, -1).join(', '), last: names[names.length - 1]! });
    opening.push(say.say('shape.merge', { names: joined, bridge: lead.bridges.reduce((s, b) => s + b, 0) }));
  }
  const s = row.shaping;
  if (s?.startDec) opening.push(many('shape.startDec', s.startDec));
  if (s?.startInc) opening.push(many('shape.startInc', s.startInc));
  if (s?.endInc) opening.push(many('shape.endInc', s.endInc));
  for (const g of row.overGaps ?? []) opening.push(many('shape.overGap', g.count));
  if (opening.length) head = [head, ...opening].join(' ');

  const stitch = basicStitchName(plan, wording, say);
  if (spelledOut(plan, row)) {
    const written = rowFormatter(plan, undefined, { wording }).line(row);
    return { line, kind, number: row.number, head, steps: [spellOutCrochet(written, stitch)], tail: [] };
  }

  const steps: string[] = [];
  const gapsAt = new Map<number, number[]>();
  for (const g of row.gaps ?? []) gapsAt.set(g.at, [...(gapsAt.get(g.at) ?? []), g.count]);
  row.runs.forEach((run, i) => {
    for (const n of gapsAt.get(i) ?? []) steps.push(many('shape.gap', n));
    steps.push(runSentence(run));
  });
  if (row.returnRuns && row.returnDirection) {
    const pass = say.say('returnPass', { direction: direction(row.returnDirection) });
    row.returnRuns.forEach((run, i) => {
      const sentence = runSentence(run);
      steps.push(i === 0 ? `${pass} ${sentence}` : sentence);
    });
  }

  const tail: string[] = [];
  const unit = knit ? 'knitStitches' : header.unit;
  tail.push(unit === 'stitches' ? say.say('total.stitches', { stitches: stitchCount(row.total, stitch) }) : say.say(`total.${unit}`, { count: row.total }));
  if (row.cornerMarker) tail.push(say.say('corner'));
  if (s?.endDec) tail.push(many('shape.endDec', s.endDec));
  if (row.divide) tail.push(many('shape.divideStop', row.divide.leave));
  if (row.end === 'fastenOff') tail.push(say.say(knit ? 'shape.knitBindOff' : 'shape.fastenOff'));
  if (row.end === 'hold') tail.push(say.say(knit ? 'shape.knitHold' : 'shape.hold'));
  return { line, kind, number: row.number, head, steps, tail };
}

/** The row's full sentence list: head, then steps, then tail. */
export function spokenRowSentences(plan: InstructionPlan, row: RowPlan, options: SpokenOptions = {}): string[] {
  const r = spokenRow(plan, row, options);
  return [r.head, ...r.steps, ...r.tail];
}

/** The newline-joined sentences the reader compares to notice a changed row. */
export const spokenSignature = (r: SpokenRow): string => [r.head, ...r.steps, ...r.tail].join('\n');
