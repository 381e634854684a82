import {
  CRAFT_IDS,
  type CraftId,
  type Extensions,
  type Gauge,
  type Grid,
  type GridOffset,
  type InstructionSettings,
  type TermsSystem,
} from './model';

export type CraftTool = 'needle' | 'hook' | 'pen' | 'shuttle';

export interface CraftInfo {
  id: CraftId;
  /** Name in the interface (English). */
  name: string;
  /** Name in written instructions (English). */
  instructionName: string;
  tool: CraftTool;
}

const craftRow = (id: CraftId, name: string, instructionName: string, tool: CraftTool): CraftInfo =>
  Object.freeze({ id, name, instructionName, tool });

/** The 16 crafts in their fixed order. */
export const CRAFTS: readonly CraftInfo[] = Object.freeze([
  craftRow('crossStitch', 'Cross stitch', 'Cross stitch', 'needle'),
  craftRow('c2c', 'C2C (corner to corner)', 'Corner-to-corner (C2C)', 'hook'),
  craftRow('graphghan', 'Pixel crochet (graphghan)', 'Graphghan (worked in rows)', 'hook'),
  craftRow('tapestry', 'Tapestry crochet', 'Tapestry crochet', 'hook'),
  craftRow('mosaicOverlay', 'Overlay mosaic', 'Overlay mosaic crochet', 'hook'),
  craftRow('mosaicInset', 'Inset mosaic', 'Inset mosaic crochet', 'hook'),
  craftRow('filet', 'Filet crochet', 'Filet crochet', 'hook'),
  craftRow('tunisian', 'Tunisian colorwork', 'Tunisian crochet', 'hook'),
  craftRow('grannyPixel', 'Granny square pixels', 'Granny-square pixel', 'hook'),
  craftRow('knitStranded', 'Fair Isle / stranded knitting', 'Stranded knitting (Fair Isle)', 'needle'),
  craftRow('knitIntarsia', 'Intarsia knitting', 'Intarsia knitting', 'needle'),
  craftRow('diamondPainting', 'Diamond painting', 'Diamond painting', 'pen'),
  craftRow('beadLoom', 'Bead loom / square stitch', 'Bead loom / square stitch', 'needle'),
  craftRow('beadPeyote', 'Flat peyote stitch', 'Peyote stitch (flat)', 'needle'),
  craftRow('beadBrick', 'Brick stitch', 'Brick stitch', 'needle'),
  craftRow('weaving', 'Tapestry weaving', 'Tapestry weaving (pixel weave)', 'shuttle'),
]);

const CRAFT_SET: ReadonlySet<string> = new Set(CRAFT_IDS);
const CRAFT_BY_ID = new Map(CRAFTS.map((c) => [c.id, c]));

export function isCraft(id: unknown): id is CraftId {
  return typeof id === 'string' && CRAFT_SET.has(id);
}

export function craftInfo(id: CraftId): CraftInfo {
  return CRAFT_BY_ID.get(id)!;
}

export function craftTool(id: CraftId): CraftTool {
  return craftInfo(id).tool;
}

// Craft families.
export const isKnitting = (id: CraftId): boolean => id === 'knitStranded' || id === 'knitIntarsia';
export const isDrillsOrBeads = (id: CraftId): boolean =>
  id === 'diamondPainting' || id === 'beadLoom' || id === 'beadPeyote' || id === 'beadBrick';
export const isBeads = (id: CraftId): boolean => id === 'beadLoom' || id === 'beadPeyote' || id === 'beadBrick';
/** Written rows, reading aloud and row tracking exist only for these crafts. */
export const isWorkedInRows = (id: CraftId): boolean =>
  id !== 'crossStitch' && id !== 'diamondPainting' && id !== 'mosaicOverlay' && id !== 'mosaicInset';
export const allowsNoStitchMarks = (id: CraftId): boolean => id !== 'crossStitch' && id !== 'diamondPainting';

export function craftStagger(id: CraftId): GridOffset | 'none' {
  if (id === 'beadPeyote') return 'columns';
  if (id === 'beadBrick') return 'rows';
  return 'none';
}

export function parityWord(n: number): 'even' | 'odd' {
  return n % 2 === 0 ? 'even' : 'odd';
}

/**
 * Squares touching (col, row). Unstaggered: the 4 edge neighbours, or 8 with
 * corners. Staggered grids add the two diagonal squares the stagger brings
 * next to the square. Positions outside the grid are left out.
 */
export function touchingSquares(
  col: number,
  row: number,
  cols: number,
  rows: number,
  offset: GridOffset | 'none' | undefined,
  withCorners = false,
): { col: number; row: number }[] {
  const out: { col: number; row: number }[] = [];
  const add = (c: number, r: number) => {
    if (c >= 0 && r >= 0 && c < cols && r < rows) out.push({ col: c, row: r });
  };
  add(col, row - 1);
  add(col - 1, row);
  add(col + 1, row);
  add(col, row + 1);
  if (offset === 'columns') {
    const dr = col % 2 === 1 ? 1 : -1;
    add(col - 1, row + dr);
    add(col + 1, row + dr);
  } else if (offset === 'rows') {
    const dc = row % 2 === 1 ? 1 : -1;
    add(col + dc, row - 1);
    add(col + dc, row + 1);
  } else if (withCorners) {
    add(col - 1, row - 1);
    add(col + 1, row - 1);
    add(col - 1, row + 1);
    add(col + 1, row + 1);
  }
  return out;
}

const MM_PER_INCH = 25.4;
const DRILL = (4 * MM_PER_INCH) / 2.5;
const BEAD_WIDE = (4 * MM_PER_INCH) / 1.3;
const BEAD_TALL = (4 * MM_PER_INCH) / 1.6;

const gauge = (stitchesPer4in: number, rowsPer4in: number, cellStitches = 1, cellRows = 1): Gauge => ({
  stitchesPer4in,
  rowsPer4in,
  cellStitches,
  cellRows,
});

const DEFAULT_GAUGES: Readonly<Partial<Record<CraftId, Gauge>>> = {
  c2c: gauge(5.5, 5.5),
  graphghan: gauge(16, 18),
  tapestry: gauge(16, 18),
  mosaicOverlay: gauge(16, 18),
  mosaicInset: gauge(16, 18),
  filet: gauge(13, 7, 3, 1),
  tunisian: gauge(18, 16),
  grannyPixel: gauge(1.6, 1.6),
  knitStranded: gauge(18, 24),
  knitIntarsia: gauge(18, 24),
  diamondPainting: gauge(DRILL, DRILL),
  beadLoom: gauge(BEAD_WIDE, BEAD_TALL),
  beadPeyote: gauge(BEAD_WIDE, BEAD_TALL),
  beadBrick: gauge(BEAD_TALL, BEAD_WIDE),
  weaving: gauge(32, 32),
};

/** A fresh copy of the craft's default gauge; none for cross stitch. */
export function defaultGauge(craft: CraftId, rowStitch?: string): Gauge | undefined {
  if (rowStitch === 'hdc' && (craft === 'graphghan' || craft === 'tapestry')) return gauge(13, 10);
  const g = DEFAULT_GAUGES[craft];
  return g ? { ...g } : undefined;
}

/** Width of one square divided by its height. */
export function cellAspect(g: Gauge): number {
  const width = (g.cellStitches * 4) / g.stitchesPer4in;
  const height = (g.cellRows * 4) / g.rowsPer4in;
  return width / height;
}

/** True when the garment pattern maker draws this chart turned (a sideways band shown as worn). */
export function isDrawnSideways(extensions: Extensions | undefined): boolean {
  const pm = extensions?.['quillora.patternMaker'];
  if (pm === null || typeof pm !== 'object') return false;
  const rec = pm as Record<string, unknown>;
  if (rec.chartOrientation !== 'asWorn') return false;
  const dir = rec.constructionDirection;
  if (dir === null || typeof dir !== 'object') return false;
  const d = dir as Record<string, unknown>;
  return d.kind === 'sidewaysBand' && d.rowsFrom === 'left';
}

/** Aspect of a chart's squares: 1 for cross stitch or without a gauge, reciprocal when drawn sideways. */
export function chartCellAspect(craft: CraftId, g: Gauge | undefined, extensions?: Extensions): number {
  const aspect = craft === 'crossStitch' || !g ? 1 : cellAspect(g);
  return isDrawnSideways(extensions) ? 1 / aspect : aspect;
}

export function gridFor(craft: CraftId, cols: number, rows: number, g: Gauge | undefined, extensions?: Extensions): Grid {
  const grid: Grid = { cols, rows, cellAspect: chartCellAspect(craft, g, extensions) };
  const stagger = craftStagger(craft);
  if (stagger !== 'none') grid.offset = stagger;
  return grid;
}

export function defaultRowOrder(craft: CraftId): InstructionSettings['rowOrder'] {
  return craft === 'beadLoom' ? 'leftToRight' : 'alternating';
}

export function defaultInstructionSettings(craft: CraftId): InstructionSettings {
  return {
    startCorner: 'bottomRight',
    leftHanded: false,
    rowOrder: defaultRowOrder(craft),
    rowNumbering: craft === 'crossStitch' || craft === 'diamondPainting' ? 'topDown' : 'bottomUp',
    colorNaming: 'letters',
    terms: 'US',
    c2cTile: 'dc',
  };
}

// ---------------------------------------------------------------------------
// Stitch vocabulary

export const STITCH_IDS = ['ch', 'slSt', 'sc', 'hdc', 'dc', 'tr', 'dtr', 'tss', 'knit', 'purl', 'bead', 'pick'] as const;
export type StitchId = (typeof STITCH_IDS)[number];
/** The crochet stitches whose words differ between US and UK terms. */
export const CROCHET_STITCH_IDS = STITCH_IDS.slice(0, 7) as readonly StitchId[];

export interface TermsRecord {
  readonly terms: TermsSystem;
  readonly abbr: Readonly<Record<StitchId, string>>;
  readonly name: Readonly<Record<StitchId, string>>;
  readonly skip: string;
  readonly yarnOver: string;
  readonly yarnOverAbbr: string;
  readonly gauge: string;
}

const deepFreeze = <T extends object>(o: T): T => {
  for (const v of Object.values(o)) if (v && typeof v === 'object') deepFreeze(v);
  return Object.freeze(o);
};

const SHARED_ABBR = { ch: 'ch', slSt: 'sl st', tss: 'Tss', knit: 'K', purl: 'P', bead: 'bead', pick: 'pick' };
const SHARED_NAME = {
  ch: 'chain',
  slSt: 'slip stitch',
  tss: 'Tunisian simple stitch',
  knit: 'knit',
  purl: 'purl',
  bead: 'bead',
  pick: 'pick',
};

export const US_TERMS: TermsRecord = deepFreeze({
  terms: 'US',
  abbr: { ...SHARED_ABBR, sc: 'sc', hdc: 'hdc', dc: 'dc', tr: 'tr', dtr: 'dtr' },
  name: {
    ...SHARED_NAME,
    sc: 'single crochet',
    hdc: 'half double crochet',
    dc: 'double crochet',
    tr: 'treble crochet',
    dtr: 'double treble crochet',
  },
  skip: 'skip',
  yarnOver: 'yarn over',
  yarnOverAbbr: 'yo',
  gauge: 'gauge',
});

export const UK_TERMS: TermsRecord = deepFreeze({
  terms: 'UK',
  abbr: { ...SHARED_ABBR, sc: 'dc', hdc: 'htr', dc: 'tr', tr: 'dtr', dtr: 'trtr' },
  name: {
    ...SHARED_NAME,
    sc: 'double crochet',
    hdc: 'half treble crochet',
    dc: 'treble crochet',
    tr: 'double treble crochet',
    dtr: 'triple treble crochet',
  },
  skip: 'miss',
  yarnOver: 'yarn round hook',
  yarnOverAbbr: 'yrh',
  gauge: 'tension',
});

/** The UK record for "UK"; any other value gives the US record. */
export function termsRecord(terms: unknown): TermsRecord {
  return terms === 'UK' ? UK_TERMS : US_TERMS;
}

const escapeRegExp = (s: string): string => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
/** A literal with each blank matching any run of white space. */
const looseLiteral = (s: string): string => s.split(/\s+/).map(escapeRegExp).join('\\s+');
const collapseBlanks = (s: string): string => s.toLowerCase().replace(/\s+/g, ' ');

function buildConversion(from: TermsRecord, to: TermsRecord): { pattern: RegExp; table: ReadonlyMap<string, string> } {
  const table = new Map<string, string>();
  for (const s of CROCHET_STITCH_IDS) {
    table.set(collapseBlanks(from.abbr[s]), to.abbr[s]);
    table.set(collapseBlanks(from.name[s]), to.name[s]);
  }
  table.set(collapseBlanks(from.yarnOver), to.yarnOver);
  table.set(collapseBlanks(from.yarnOverAbbr), to.yarnOverAbbr);
  // Longest first, so "double treble crochet" wins over "double crochet" and "hdc" over "dc".
  const keys = [...table.keys()].sort((a, b) => b.length - a.length);
  const pattern = new RegExp(`(?<![A-Za-z])(?:${keys.map(looseLiteral).join('|')})(?![A-Za-z])`, 'gi');
  return { pattern, table };
}

const US_TO_UK = buildConversion(US_TERMS, UK_TERMS);
const UK_TO_US = buildConversion(UK_TERMS, US_TERMS);

function keepLook(match: string, replacement: string): string {
  const hasLetters = /[A-Za-z]/.test(match);
  if (match.length > 1 && hasLetters && match === match.toUpperCase()) return replacement.toUpperCase();
  if (/^[A-Z]/.test(match)) return replacement.charAt(0).toUpperCase() + replacement.slice(1);
  return replacement;
}

/**
 * Rewrites crochet terms of one system in the other. One left-to-right scan,
 * so a replacement is never replaced again.
 */
export function convertTerms(text: string, from: TermsSystem, to: TermsSystem): string {
  if (from === to) return text;
  const { pattern, table } = termsRecord(from).terms === 'UK' ? UK_TO_US : US_TO_UK;
  return text.replace(pattern, (m) => keepLook(m, table.get(collapseBlanks(m)) ?? m));
}

export interface AbbreviationPair {
  abbr: string;
  meaning: string;
  /** May stand right after a number ("4K"). */
  afterDigit?: boolean;
}

export function abbreviationPairs(rec: TermsRecord): AbbreviationPair[] {
  const pairs: AbbreviationPair[] = [];
  for (const s of STITCH_IDS) {
    const abbr = rec.abbr[s];
    const meaning = rec.name[s];
    if (abbr.toLowerCase() === meaning.toLowerCase()) continue;
    const pair: AbbreviationPair = { abbr, meaning };
    if (s === 'knit' || s === 'purl') pair.afterDigit = true;
    pairs.push(pair);
  }
  if (rec.yarnOverAbbr.toLowerCase() !== rec.yarnOver.toLowerCase()) {
    pairs.push({ abbr: rec.yarnOverAbbr, meaning: rec.yarnOver });
  }
  return pairs;
}

/** The pairs whose abbreviation occurs in `text`, sorted for a glossary. */
export function findAbbreviations(text: string, pairs: readonly AbbreviationPair[], language = 'en'): AbbreviationPair[] {
  const seen = new Set<string>();
  const clean: AbbreviationPair[] = [];
  for (const p of pairs) {
    const abbr = p.abbr.trim();
    const meaning = p.meaning.trim();
    if (!abbr || !meaning || seen.has(abbr)) continue;
    seen.add(abbr);
    clean.push(p.afterDigit ? { abbr, meaning, afterDigit: true } : { abbr, meaning });
  }
  clean.sort((a, b) => b.abbr.length - a.abbr.length);

  let work = text;
  const found: AbbreviationPair[] = [];
  for (const p of clean) {
    const before = p.afterDigit ? '(?<![\\p{L}\\p{M}_])' : '(?<![\\p{L}\\p{M}_\\p{Nd}])';
    const after = /[\p{L}\p{Nd}]$/u.test(p.abbr) ? "(?![\\p{L}\\p{M}_'\u2019])" : '';
    const re = new RegExp(`${before}${looseLiteral(p.abbr)}${after}`, 'gu');
    let hit = false;
    work = work.replace(re, (m) => {
      hit = true;
      return ' '.repeat(m.length);
    });
    if (hit) found.push(p);
  }
  const collator = new Intl.Collator(language, { sensitivity: 'base', numeric: true });
  return found.sort((a, b) => collator.compare(a.abbr, b.abbr) || (a.abbr < b.abbr ? -1 : a.abbr > b.abbr ? 1 : 0));
}
