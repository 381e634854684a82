/**
 * Ponchos: flat double-crochet panels split at the neck, a circle worked in
 * joined rounds from a foundation ring growing by twelve stitches (three in
 * each quarter), the neck edging round and the sideways neck band. Each
 * round or row is checked against the recipe before it is written.
 */
import { InstructionVerificationError } from './errors';
import type { Construction, PonchoType } from './garment-mode';
import { capitalFirst, colorsInRows, countText, runsText, type ConstructionWriter, type GarmentLine } from './garment-rows';
import type { InstructionPlan, RowPlan } from './plan';

type Poncho = Extract<Construction, { kind: 'poncho' }>;

const RECIPE = 'poncho recipe disagrees with the verified grid';

const fail = (n: number, detail: string = RECIPE, expected?: number, actual?: number): never => {
  throw new InstructionVerificationError('shapingMismatch', n, detail, expected, actual);
};

/** Where a growing round of a circle puts its three increases in each quarter. */
export interface QuarterIncreases {
  u: number;
  d: number;
  f: number;
  r: number;
}

/**
 * The increases of a quarter of q stitches. Increase rounds alternate two
 * spacings so the increases do not stack into corners.
 */
export function quarterIncreases(q: number, earlierIncreaseRounds: number): QuarterIncreases {
  const even = earlierIncreaseRounds % 2 === 0;
  const at = [0, 1, 2].map((i) => (even ? Math.floor(((2 * i + 1) * q) / 6) : Math.floor(((i + 1) * q) / 3) - 1));
  return { u: at[0]!, d: at[1]! - at[0]! - 1, f: at[2]! - at[1]! - 1, r: q - 1 - at[2]! };
}

const runsAddUp = (row: RowPlan) => {
  const sum = row.runs.reduce((a, r) => a + r.count, 0);
  if (sum !== row.total || row.total !== row.expectedTotal) fail(row.number, RECIPE, row.expectedTotal, sum);
};

/** The poncho recipe checked against the planned rows. */
export function checkPoncho(plan: InstructionPlan, type: PonchoType, recordedFoundation: number | undefined): Poncho {
  const rows = plan.rows;
  if (rows.length === 0) return fail(0);
  for (const row of rows) runsAddUp(row);
  const colorwork = colorsInRows(plan) > 1;
  if (type === 'ponchoCircle') {
    const foundation = recordedFoundation ?? rows[0]!.total;
    let p = foundation;
    let increaseRounds = 0;
    rows.forEach((row, i) => {
      const c = row.total;
      if (p % 4 !== 0 || c % 4 !== 0) fail(row.number, 'The circular poncho needs complete rounds of four quarters.');
      if (c !== p && (i === 0 || c !== p + 12)) fail(row.number, RECIPE, p, c);
      if (c !== p) {
        const { u, d, f, r } = quarterIncreases(p / 4, increaseRounds);
        if (u < 1 || d < 0 || f < 0 || r < 0) fail(row.number, 'The neck ring is too small for this increase recipe.');
        increaseRounds++;
      }
      p = c;
    });
    return { kind: 'poncho', type, foundationStitches: foundation, colorwork };
  }
  if (type === 'ponchoPanel') {
    const first = rows[0]!;
    const foundation = recordedFoundation ?? first.total + 2;
    if (foundation !== first.total + 2) fail(first.number, RECIPE, foundation, first.total + 2);
    const pieces = plan.pieces ?? [];
    rows.forEach((row, i) => {
      if (i === 0 || row.lead) return;
      if (row.total !== rows[i - 1]!.total) fail(row.number, RECIPE, rows[i - 1]!.total, row.total);
    });
    // The pieces that go on from a divided piece share its last row between them.
    for (const parent of pieces) {
      const children = pieces.filter((c) => c.parents.length === 1 && c.parents[0] === parent.index);
      if (children.length === 0) continue;
      const used = children.reduce((sum, c) => {
        const lead = rows[c.rowStart]!.lead;
        return sum + c.firstTotal + (lead?.kind === 'join' ? lead.skip : 0);
      }, 0);
      if (used !== parent.lastTotal) fail(rows[children[0]!.rowStart]!.number, RECIPE, parent.lastTotal, used);
    }
    if (pieces.some((p) => p.parents.length > 1)) fail(rows[rows.length - 1]!.number);
    return { kind: 'poncho', type, foundationStitches: foundation, colorwork };
  }
  return { kind: 'poncho', type, foundationStitches: recordedFoundation ?? rows[0]!.total, colorwork };
}

function circleRound(plan: InstructionPlan, w: ConstructionWriter, index: number, below: number, increaseRounds: number): string {
  const { t, words } = w.ctx;
  const row = plan.rows[index]!;
  const next = (n: number) => (n > 1 ? [t('poncho.next', { ...words, n })] : n === 1 ? [t('poncho.next1', words)] : []);
  let body: string;
  if (row.total === below) {
    body = [t('poncho.chain', words), index === 0 ? t('poncho.ringNext', { ...words, n: below - 1 }) : next(below - 1).join('')].filter((p) => p !== '').join(', ');
  } else {
    const { u, d, f, r } = quarterIncreases(below / 4, increaseRounds);
    const inc = t('poncho.inc', words);
    const block = [inc, ...next(d), inc, ...next(f), inc, ...next(r + u)].join(', ');
    const last = [inc, ...next(d), inc, ...next(f), inc, ...next(r)];
    body = [t('poncho.chain', words), ...next(u - 1), t('poncho.repeat3', { block }), ...last].join(', ');
  }
  const count = countText(row, w.ctx);
  const text = `${capitalFirst(body)}; ${t('poncho.joinRound', words)}.`;
  return count ? `${text} ${count}` : text;
}

/** A colourwork round spelt stitch by stitch: the chain, runs of one colour, each increase. */
function circleColorRound(plan: InstructionPlan, w: ConstructionWriter, index: number, below: number, increaseRounds: number): string {
  const { t, words, label } = w.ctx;
  const row = plan.rows[index]!;
  const keys: number[] = [];
  for (const r of row.runs) for (let k = 0; k < r.count; k++) keys.push(r.key);
  // Which stitches of the row below take an increase.
  const incAt = new Set<number>();
  if (row.total !== below) {
    const q = below / 4;
    const { u, d, f } = quarterIncreases(q, increaseRounds);
    for (let quarter = 0; quarter < 4; quarter++) for (const at of [u, u + 1 + d, u + 2 + d + f]) incAt.add(quarter * q + at);
  }
  const color = (key: number) => t('crochet.color', { color: label(key) });
  const parts = [`${t('poncho.chain', words)}${color(keys[0]!)}`];
  let made = 1;
  let run = 0;
  let runKey = -1;
  const flush = () => {
    if (run > 0) parts.push(t('crochet.sc', { ...words, n: run, color: color(runKey) }));
    run = 0;
  };
  for (let s = 1; s < below; s++) {
    if (incAt.has(s)) {
      flush();
      const [a, b] = [keys[made]!, keys[made + 1]!];
      parts.push(a === b ? t('crochet.inc', { ...words, color: color(a) }) : t('crochet.incColors', { ...words, first: label(a), second: label(b) }));
      made += 2;
      continue;
    }
    if (run > 0 && keys[made] !== runKey) flush();
    runKey = keys[made]!;
    run++;
    made++;
  }
  flush();
  const count = countText(row, w.ctx);
  const text = `${capitalFirst(parts.join(', '))}; ${t('poncho.joinRound', words)}.`;
  return count ? `${text} ${count}` : text;
}

function panelRow(plan: InstructionPlan, w: ConstructionWriter, index: number): string {
  const { t, words } = w.ctx;
  const row = plan.rows[index]!;
  const lead = row.lead;
  const parts: string[] = [];
  if (index === 0 || lead?.kind === 'foundation') parts.push(t('poncho.flatFirst', words));
  else {
    if (lead?.kind === 'join') parts.push(t('poncho.rejoin', { skip: lead.skip, below: lead.belowRow }));
    parts.push(t('poncho.chain', words));
    if (row.total > 2) parts.push(t('poncho.next', { ...words, n: row.total - 1 }));
    else if (row.total === 2) parts.push(t('poncho.next1', words));
    if (lead?.kind !== 'continue' && lead?.kind !== 'join') parts.push(t('poncho.flatEnd', words));
  }
  const ends = row.end === 'fastenOff' || index === plan.rows.length - 1;
  let text = capitalFirst(parts.join(', ')) + (ends ? `. ${t('end.fasten')}` : `; ${t('poncho.turn')}.`);
  const count = countText(row, w.ctx);
  if (count) text += ` ${count}`;
  if (colorsInRows(plan) > 1) text += ` ${t('poncho.colors', { runs: runsText(row.runs, w.ctx) })}`;
  return text;
}

function pieceHeading(plan: InstructionPlan, w: ConstructionWriter, index: number): string {
  const { t } = w.ctx;
  const p = plan.pieces![index]!;
  const rows = p.fromRow === p.toRow ? t('piece.row', { from: p.fromRow }) : t('piece.rows', { from: p.fromRow, to: p.toRow });
  const lo = Math.min(p.firstTotal, p.lastTotal);
  const hi = Math.max(p.firstTotal, p.lastTotal);
  return t('piece.heading', { name: p.name, rows, sts: lo === hi ? t('piece.sts', { n: lo }) : t('piece.stsRange', { from: lo, to: hi }) });
}

/** The lead, then every row or round, a heading where a new piece starts when there are several. */
export function ponchoLines(plan: InstructionPlan, w: ConstructionWriter, c: Poncho): GarmentLine[] {
  const { t, words } = w.ctx;
  const out: GarmentLine[] = [];
  const rows = plan.rows;
  if (c.type === 'ponchoCircle') out.push({ text: t('poncho.foundationRing', { ...words, n: c.foundationStitches }) });
  else if (c.type === 'ponchoPanel') out.push({ text: t('lead.foundation', { ...words, chains: c.foundationStitches }) });
  else if (c.type === 'ponchoBand') out.push({ text: t('poncho.bandFoundation', { ...words, chains: rows[0]!.total + 1 }) });
  const pieces = plan.pieces ?? [];
  let below = c.foundationStitches;
  let increaseRounds = 0;
  rows.forEach((row, i) => {
    if (pieces.length > 1 && row.piece !== undefined && pieces[row.piece]?.rowStart === i) out.push({ text: pieceHeading(plan, w, row.piece), heading: true });
    const round = c.type === 'ponchoCircle' || c.type === 'ponchoEdging';
    const prefix = round ? t('round.prefix', { n: row.number }) : w.prefix(row);
    let text: string;
    if (c.type === 'ponchoCircle') {
      text = c.colorwork ? circleColorRound(plan, w, i, below, increaseRounds) : circleRound(plan, w, i, below, increaseRounds);
      if (row.total !== below) increaseRounds++;
      below = row.total;
    } else if (c.type === 'ponchoPanel') text = panelRow(plan, w, i);
    else {
      const key = c.type === 'ponchoEdging' ? 'poncho.edging' : row.number === 1 ? 'poncho.bandFirst' : row.number % 2 === 0 ? 'poncho.bandJoin' : 'poncho.bandBack';
      const count = countText(row, w.ctx);
      text = t(key, { ...words, n: row.total }) + (count ? ` ${count}` : '');
    }
    out.push({ text: prefix + text, rows: { start: i, end: i, prefix } });
  });
  if (c.type !== 'ponchoPanel') out.push({ text: t('end.fasten') });
  return out;
}
