/** A drafted piece turned into a chart of the chart core, and a draft into its pattern set. */
import { NO_STITCH_KEY, NoStitchMask, createPattern, gridFor, type Gauge, type PaletteEntry, type Pattern } from '../core';
import { labelFromKey } from './finished-fields';
import { PATTERN_MAKER_KEY, patternMakerRecord } from './extension';
import { DraftError, type GarmentColours, type GarmentDraft, type GarmentInput, type GarmentPiece, type GarmentWording } from './model';
import { pieceNameKey } from './piece-names';
import { US_GARMENT_WORDING } from './wording';

export interface ChartOptions {
  wording?: GarmentWording;
  asWorn?: boolean;
  title?: string;
  idFor?: (pieceId: string) => string;
  now?: Date;
  exportMetadata?: boolean;
  /** The request stored with the chart. */
  input: GarmentInput;
}

export const HOOK_TEXT = 'Size to match your gauge (swatch first)';

/** Pieces worked in joined rounds have no right and wrong side rows. */
const inJoinedRounds = (p: GarmentPiece) => p.worked === 'rounds' || p.worked === 'round' || p.worked === 'inRound' || p.worked === 'edging';

const isSideways = (p: GarmentPiece, asWorn: boolean) => asWorn && p.constructionDirection.kind === 'sidewaysBand';

/** Where piece row r (1 = first worked) and column c land on the chart. */
export function chartSquareOf(piece: GarmentPiece, asWorn: boolean): { cols: number; rows: number; at: (r: number, c: number) => [number, number] } {
  const dir = piece.constructionDirection;
  if (isSideways(piece, asWorn)) {
    const rows = piece.cols;
    const fromTop = dir.stitchesFrom === 'top';
    return { cols: piece.rows, rows, at: (r, c) => [fromTop ? c : rows - 1 - c, r - 1] };
  }
  const topDown = asWorn && dir.rowsFrom === 'top';
  return { cols: piece.cols, rows: piece.rows, at: (r, c) => [topDown ? r - 1 : piece.rows - r, c] };
}

const fmt2 = (v: unknown) => (typeof v === 'number' ? v.toFixed(2) : String(v));

/** The chart's notes: garment notes, "Make n.", then the piece's own notes, placeholders filled. */
export function chartNotes(draft: GarmentDraft, piece: GarmentPiece, wording: GarmentWording): string[] {
  const values: Record<string, string | number> = {};
  for (const [k, v] of Object.entries(piece.noteValues ?? {})) values[k] = ['across', 'depth', 'foldedDepth'].includes(k) ? fmt2(v) : v;
  const garment = draft.noteCodes.filter((n) => !(n === 'note.rowSides' && inJoinedRounds(piece)));
  const lines = garment.map((n) => wording.text(n, values));
  if (piece.qty > 1) lines.push(wording.text('note.makeQty', { qty: piece.qty }));
  for (const n of piece.noteCodes) lines.push(wording.text(n, values));
  return lines;
}

export function pieceToChart(draft: GarmentDraft, piece: GarmentPiece, colours: GarmentColours, options: ChartOptions): Pattern {
  const wording = options.wording ?? US_GARMENT_WORDING;
  const asWorn = options.asWorn ?? false;
  const { keyOfSection } = colours;
  const keyOf = (section: string) => (Object.hasOwn(keyOfSection, section) ? keyOfSection[section]! : 0);
  const cellSectionsInvalid = () => {
    const message = wording.text('issue.cellSectionsInvalid', { piece: wording.text(pieceNameKey(draft.garmentId, piece)) });
    return new DraftError('cellSectionsInvalid', message, [piece.id]);
  };
  if (piece.sectionByCell) {
    const cells = piece.sectionByCell;
    if (!Array.isArray(cells) || cells.length !== piece.rows || cells.some((row) => !Array.isArray(row) || row.length !== piece.cols || row.some((s) => keyOf(s) === 0))) {
      throw cellSectionsInvalid();
    }
  }
  if (piece.sectionByColumn.length !== piece.cols || piece.sectionByColumn.some((s) => keyOf(s) === 0)) throw cellSectionsInvalid();
  if (asWorn && !piece.constructionDirection) throw new Error(`Missing construction direction: ${draft.garmentId} ${piece.id}`);

  const used = new Set<number>(piece.sectionByColumn.map(keyOf));
  if (piece.sectionByCell) for (const row of piece.sectionByCell) for (const s of row) used.add(keyOf(s));
  const palette: PaletteEntry[] = colours.colors
    .filter((c) => used.has(c.key))
    .map((c, i) => ({ key: c.key, name: c.name, abbrev: c.abbrev, rgb: { ...c.rgb }, symbolId: '', order: i, nameAuto: false, ...(c.yarn ? { yarn: structuredClone(c.yarn) } : {}) }));

  const shape = chartSquareOf(piece, asWorn);
  const pieceName = wording.text(pieceNameKey(draft.garmentId, piece));
  const garmentName = wording.text(`garment.${draft.garmentId}`);
  const gauge: Gauge = { stitchesPer4in: piece.gauge.stitchesPer4in, rowsPer4in: piece.gauge.rowsPer4in, cellStitches: 1, cellRows: 1 };
  const chart = createPattern({
    craft: 'graphghan',
    cols: shape.cols,
    rows: shape.rows,
    gauge,
    palette,
    title: options.title ?? `${garmentName} (${draft.size}) - ${pieceName}`,
    ...(options.idFor ? { id: options.idFor(piece.id) } : {}),
    ...(options.now ? { now: options.now } : {}),
  });
  const s = chart.instructions;
  s.colorNaming = 'names';
  s.rowStitch = piece.stitch ?? 'sc';
  const dir = piece.constructionDirection;
  if (isSideways(piece, asWorn)) {
    Object.assign(s, { workDirection: 'sideToSide', rowNumbering: 'topDown', startCorner: dir.stitchesFrom === 'top' ? 'bottomLeft' : 'topLeft' });
  } else if (piece.worked === 'rounds' || piece.worked === 'edging') {
    // Rounds go one way round; drawn as worn from the top (a crown, a poncho's neck), they are numbered from the top too.
    const fromTop = asWorn && dir.rowsFrom === 'top';
    Object.assign(s, { rowOrder: 'rightToLeft', rowNumbering: fromTop ? 'topDown' : 'bottomUp', workDirection: 'rows', ...(fromTop ? { startCorner: 'topRight' } : {}) });
  } else if (asWorn && dir.rowsFrom === 'top') {
    Object.assign(s, { rowNumbering: 'topDown', startCorner: 'topRight', workDirection: 'rows' });
  } else if (asWorn) s.workDirection = 'rows';
  if (piece.leftHanded && !isSideways(piece, asWorn)) Object.assign(s, { startCorner: 'bottomLeft', leftHanded: true });
  chart.meta.hook = HOOK_TEXT;
  chart.meta.notes = chartNotes(draft, piece, wording).join('\n');

  const { cols, rows } = shape;
  const mask = new Uint8Array(cols * rows).fill(1);
  for (let r = 1; r <= piece.rows; r++) {
    const cellRow = piece.sectionByCell?.[r - 1];
    for (const [a, b] of piece.profile[r - 1]!) {
      for (let c = a; c < b; c++) {
        const [row, col] = shape.at(r, c);
        const i = row * cols + col;
        mask[i] = 0;
        chart.cells[i] = keyOf(cellRow ? cellRow[c]! : piece.sectionByColumn[c]!);
      }
    }
  }
  const names = piece.parts.map((p) => {
    const [row, col] = shape.at(p.row, p.col);
    return { name: labelFromKey(p.id), anchor: { row, col } };
  });
  const marks = new NoStitchMask(cols, rows, mask, new Uint16Array(cols * rows), names);
  const record = marks.encodeRecord();
  if (record) chart.extensions[NO_STITCH_KEY] = record;
  chart.extensions[PATTERN_MAKER_KEY] = patternMakerRecord(draft, piece, {
    asWorn, exportMetadata: options.exportMetadata ?? false, pieceName, keyOfSection: { ...keyOfSection }, input: options.input,
  });
  // The grid's square shape depends on the record: a sideways band drawn as worn has its aspect inverted.
  chart.grid = gridFor('graphghan', cols, rows, gauge, chart.extensions);
  return chart;
}
