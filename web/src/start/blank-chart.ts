// A new blank chart as the start screen makes it: the craft, size and gauge,
// the starter palette with its symbols, the settings' units and terms, and
// the row numbering of the craft.
import { isKnitting } from '../core/crafts';
import { assignSymbols, createPattern } from '../core/pattern';
import type {
  CraftId,
  Gauge,
  KnitConstruction,
  PaletteEntry,
  Pattern,
  Rgb,
  RowStitch,
  TermsSystem,
  Units,
} from '../core';
import { pickSymbols } from '../render/symbols';
import type { Lookup } from '../strings';

interface StarterColour {
  nameKey: string;
  rgb: Rgb;
}

const CREAM: StarterColour = { nameKey: 'starter.cream', rgb: { r: 244, g: 237, b: 220 } };
const OTHERS: readonly StarterColour[] = [
  { nameKey: 'starter.navy', rgb: { r: 34, g: 49, b: 94 } },
  { nameKey: 'starter.rose', rgb: { r: 196, g: 86, b: 106 } },
  { nameKey: 'starter.sage', rgb: { r: 118, g: 148, b: 108 } },
];

/** Cream, Navy, Rose and Sage; cross stitch leaves the fabric showing, so no Cream. */
export function starterPalette(craft: CraftId, t: Lookup): PaletteEntry[] {
  const colours = craft === 'crossStitch' ? OTHERS : [CREAM, ...OTHERS];
  const entries: PaletteEntry[] = colours.map((c, i) => ({
    key: i + 1,
    name: t(c.nameKey),
    nameAuto: true,
    abbrev: String.fromCharCode(65 + i),
    rgb: { ...c.rgb },
    symbolId: '',
    order: i,
  }));
  const symbols = pickSymbols(entries.length).map((s) => ({ id: s.id, density: s.density }));
  const chosen = assignSymbols(
    entries.map((e) => ({ key: e.key, rgb: e.rgb, order: e.order })),
    symbols,
  );
  for (const entry of entries) {
    const choice = chosen.get(entry.key);
    if (choice?.kind === 'symbol') entry.symbolId = choice.symbolId;
  }
  return entries;
}

export interface BlankChartRequest {
  craft: CraftId;
  cols: number;
  rows: number;
  gauge: Gauge | undefined;
  title: string;
  units: Units;
  terms: TermsSystem;
  fabricCount?: number;
  rowStitch?: RowStitch;
  knitWorking?: KnitConstruction;
  now?: Date;
}

/** The chart record; raises the core's errors (a size over the limits among them). */
export function blankChart(request: BlankChartRequest, t: Lookup): Pattern {
  const { craft } = request;
  const pattern = createPattern({
    craft,
    cols: request.cols,
    rows: request.rows,
    ...(request.gauge ? { gauge: request.gauge } : {}),
    palette: starterPalette(craft, t),
    title: request.title,
    units: request.units,
    ...(craft === 'crossStitch' ? { fabric: { count: request.fabricCount ?? 14, color: { r: 255, g: 255, b: 255 } } } : {}),
    ...(request.now ? { now: request.now } : {}),
  });
  // Yarn crafts start covered in the first colour; cross stitch starts on bare fabric.
  if (craft !== 'crossStitch') pattern.cells.fill(1);
  pattern.instructions.terms = request.terms;
  pattern.instructions.rowNumbering = craft === 'crossStitch' ? 'topDown' : 'bottomUp';
  if (request.rowStitch) pattern.instructions.rowStitch = request.rowStitch;
  if (isKnitting(craft)) pattern.instructions.knitConstruction = request.knitWorking ?? 'flat';
  return pattern;
}
