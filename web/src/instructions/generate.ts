/**
 * From a chart to its instruction plan: effective settings, the no-stitch
 * mask, the craft's planner, and nothing returned unless every row checked.
 */
import {
  checkGridShape,
  isKnitting,
  isWorkedInRows,
  liveSourceOf,
  NO_STITCH_KEY,
  NoStitchMask,
  readNoStitch,
  type CraftId,
  type Pattern,
  type StartCorner,
} from '../core';
import { buildColorKey } from './color-key';
import { InstructionError, instructionFailureState, InstructionVerificationError, invalidOption, type InstructionState } from './errors';
import { fromWorkOrientation, patternMakerRecord, readConstructionDirection, toWorkOrientation, type Marks } from './orientation';
import type { EffectiveSettings, InstructionPlan, PlanWarning, RowPlan } from './plan';
import {
  c2cDiagonal,
  c2cGeometry,
  carriedWarning,
  checkPositiveInteger,
  emptyCellsWarning,
  foundationChain,
  generateKnit,
  planBeadLoomRows,
  planBrickRows,
  planC2CDiagonals,
  planCrochetRows,
  planFiletRows,
  planGrannyRows,
  planPeyoteRows,
  planSideToSideRows,
  planTunisianRows,
  planWeavingPicks,
  rowDirection,
  rowSide,
  squareCounts,
  TURNING_CHAIN,
  type BareGrid,
  type Planner,
  type PlannerOptions,
} from './planners';
import { checkHatSettings, isHatWorked, planHatRows } from './garment-hat';
import { checkJoinedRibSettings, hasJoinedRib, planBust, planConstruction, PONCHO_COLORWORK_REFUSAL, ponchoColorworkRefused } from './garment-construction';
import { constructionStartsAtTop, garmentInfo, usesGarmentWording } from './garment-mode';
import { planShapedPieces, verifyShapedPlan, type Divider, type RowShape } from './shaped';
import { EN_WORDING, type Wording } from './wording';

export interface GenerateOptions {
  settings?: Partial<EffectiveSettings>;
  title?: string;
  wording?: Wording;
  mode?: 'standard' | 'garment';
  stitch?: string;
  cellStitches?: number;
  cellRows?: number;
  maxCarriedColors?: number;
  meshWidth?: number;
  endsPerInch?: number;
  /** A mask to use instead of the chart's: one byte per square, 1 = not stitched. */
  noStitch?: { mask: Uint8Array; names?: { name: string; anchor: { row: number; col: number } }[] } | NoStitchMask;
}

export type ChartInput = Pick<Pattern, 'craft' | 'grid' | 'cells' | 'palette' | 'instructions' | 'meta' | 'extensions'> & {
  gauge?: Pattern['gauge'];
};

const MAX_DIVIDERS = 100_000;

/** The chart's marks without changing the chart (it may be a copy a worker got). */
function chartMarks(chart: ChartInput): Marks | null {
  const value = chart.extensions?.[NO_STITCH_KEY];
  if (value === undefined) return null;
  const live = liveSourceOf(value);
  const m = live instanceof NoStitchMask ? live : readNoStitch(value, chart.grid.cols, chart.grid.rows);
  if (!m || m.cols !== chart.grid.cols || m.rows !== chart.grid.rows) return null;
  return { mask: m.mask, names: m.names };
}

function optionMarks(option: GenerateOptions['noStitch'], cols: number, rows: number): Marks | null {
  if (!option) return null;
  const mask = option.mask;
  if (!(mask instanceof Uint8Array) || mask.length !== cols * rows) return null;
  return { mask: mask.map((v) => (v ? 1 : 0)), names: (option.names ?? []).map((n) => ({ name: n.name, anchor: { ...n.anchor } })) };
}

function dividersOf(chart: ChartInput): Divider[] {
  const pm = patternMakerRecord(chart as Pattern);
  if (!pm || !Array.isArray(pm.dividers)) return [];
  const worked = pm.worked;
  if (worked === 'round' || worked === 'rounds' || worked === 'inRound') return [];
  const out: Divider[] = [];
  for (const d of (pm.dividers as unknown[]).slice(0, MAX_DIVIDERS)) {
    if (typeof d !== 'object' || d === null) continue;
    const { row, col } = d as { row?: unknown; col?: unknown };
    if (Number.isInteger(row) && Number.isInteger(col)) out.push({ row: row as number, col: col as number });
  }
  return out;
}

/** The garment piece's own name from the pattern maker, trimmed and kept short like a mark's name. */
function pieceNameOf(chart: ChartInput): string | undefined {
  const name = patternMakerRecord(chart as Pattern)?.pieceName;
  return typeof name === 'string' && name.trim() ? name.trim().slice(0, 60) : undefined;
}

const hasMarks = (m: Marks | null): m is Marks => m !== null && m.mask.some((v) => v === 1);

function effectiveSettings(chart: ChartInput, options: GenerateOptions): EffectiveSettings {
  const s: EffectiveSettings = { ...chart.instructions, ...(options.settings ?? {}) } as EffectiveSettings;
  s.startCorner ??= 'bottomRight';
  s.leftHanded ??= false;
  s.rowOrder ??= 'alternating';
  s.rowNumbering ??= 'bottomUp';
  s.colorNaming ??= 'letters';
  s.terms ??= 'US';
  s.c2cTile ??= 'dc';
  return s;
}

/**
 * Settings as each kind of plan states them. Missing settings already took
 * their defaults (bottom-up numbering, alternating rows, letters), so only
 * the knit plans change anything here.
 */
function settingsForKind(craft: CraftId, s: EffectiveSettings): EffectiveSettings {
  const out = { ...s };
  if (isKnitting(craft)) {
    out.knitConstruction = s.knitConstruction === 'inTheRound' ? 'inTheRound' : 'flat';
    out.rowOrder = out.knitConstruction === 'inTheRound' ? 'rightToLeft' : 'alternating';
    out.leftHanded = s.leftHanded ?? false;
  }
  return out;
}

function plannerOptions(chart: ChartInput, s: EffectiveSettings, options: GenerateOptions, wording: Wording): PlannerOptions {
  const gauge = chart.gauge;
  const epi = options.endsPerInch ?? (gauge ? gauge.stitchesPer4in / 4 : 0);
  return {
    craft: chart.craft,
    title: options.title ?? chart.meta?.title ?? '',
    wording,
    stitch: options.stitch ?? s.rowStitch ?? 'sc',
    cellStitches: options.cellStitches ?? gauge?.cellStitches ?? 1,
    cellRows: options.cellRows ?? gauge?.cellRows ?? 1,
    maxCarriedColors: options.maxCarriedColors ?? (chart.craft === 'tapestry' ? 3 : undefined),
    meshWidth: options.meshWidth ?? 2,
    endsPerInch: epi,
  };
}

const PLANNERS: Partial<Record<CraftId, Planner>> = {
  c2c: planC2CDiagonals,
  filet: planFiletRows,
  knitStranded: generateKnit,
  knitIntarsia: generateKnit,
  beadLoom: planBeadLoomRows,
  beadPeyote: planPeyoteRows,
  beadBrick: planBrickRows,
  weaving: planWeavingPicks,
  tunisian: planTunisianRows,
  grannyPixel: planGrannyRows,
};

function unsupportedCraft(craft: CraftId): InstructionError {
  if (craft === 'mosaicOverlay' || craft === 'mosaicInset') {
    return new InstructionError(
      'unsupportedCraft',
      `"${craft}" is worked from the chart one colour per row: which stitches are dropped is not recorded in a color grid, so there are no written rows to generate.`,
    );
  }
  return new InstructionError('unsupportedCraft', `"${craft}" is worked by symbol off the chart, not row by row: it has no written instructions.`);
}

/** True when a C2C diagonal, walked from the top row down, meets stitched, marked, then stitched squares. */
function c2cHole(cols: number, rows: number, mask: Uint8Array, corner: StartCorner): boolean {
  // Diagonals of a right-hand start run along r + c; of a left-hand start along c − r.
  const right = corner === 'bottomRight' || corner === 'topRight';
  for (let e = 0; e < cols + rows - 1; e++) {
    let state = 0;
    for (let r = 0; r < rows; r++) {
      const c = right ? e - r : e - (rows - 1) + r;
      if (c < 0 || c >= cols) continue;
      const marked = mask[r * cols + c] === 1;
      if (state === 0 && !marked) state = 1;
      else if (state === 1 && marked) state = 2;
      else if (state === 2 && !marked) return true;
    }
  }
  return false;
}

function shapingError(craft: CraftId, reason: 'c2cHole' | 'sideToSide' | 'comingSoon' | 'inTheRound'): InstructionError {
  const message =
    reason === 'c2cHole'
      ? 'A No stitch mark makes a hole inside a C2C diagonal; one C2C piece cannot have one.'
      : reason === 'sideToSide'
        ? 'Shaped rows worked side to side are not written yet.'
        : reason === 'inTheRound'
          ? 'Shaping with No stitch marks is not written for knitting in the round yet.'
          : `Shaped rows for "${craft}" are not written yet.`;
  return new InstructionError('shapingNotSupported', message, reason);
}

/** The chart's instruction plan; raises when it cannot be written or a row does not check. */
export function generateInstructions(chart: ChartInput, options: GenerateOptions = {}): InstructionPlan {
  checkGridShape({ cols: chart.grid.cols, rows: chart.grid.rows, cells: chart.cells });
  const wording = options.wording ?? EN_WORDING;
  const settings = effectiveSettings(chart, options);
  const { cols, rows } = chart.grid;
  const optionMask = optionMarks(options.noStitch, cols, rows);
  const marks = optionMask ?? (hasMarks(chartMarks(chart)) ? chartMarks(chart) : null);

  const work = toWorkOrientation({ ...(chart as Pattern), instructions: settings }, marks);
  if (work) {
    const plan = generateInstructions(work.chart, {
      ...options,
      settings: work.chart.instructions,
      noStitch: work.marks ?? { mask: new Uint8Array(work.chart.cells.length) },
    });
    return fromWorkOrientation(plan, chart as Pattern, work);
  }

  const craft = chart.craft;
  const dividers = dividersOf(chart);
  const rowsCraft = craft === 'graphghan' || craft === 'tapestry';
  const shaped = marks !== null || (dividers.length > 0 && (rowsCraft || isKnitting(craft)));
  const mask = marks?.mask ?? new Uint8Array(cols * rows);
  if (shaped) {
    if (rowsCraft && settings.workDirection === 'sideToSide') throw shapingError(craft, 'sideToSide');
    if (craft === 'c2c') throw shapingError(craft, c2cHole(cols, rows, mask, settings.startCorner) ? 'c2cHole' : 'comingSoon');
    if (!rowsCraft && !isKnitting(craft) && isWorkedInRows(craft)) throw shapingError(craft, 'comingSoon');
  }
  if (options.mode === 'garment' && !rowsCraft) throw invalidOption(`Garment wording is written for crochet rows, not "${craft}".`);
  if (!isWorkedInRows(craft)) throw unsupportedCraft(craft);

  const s = settingsForKind(craft, settings);
  const popts = plannerOptions(chart, s, options, wording);
  const grid: BareGrid = { cols, rows, cells: chart.cells };
  if (rowsCraft) {
    const hatPlan = planHatConstruction(chart, grid, s, popts, options, mask, wording);
    if (hatPlan) return hatPlan;
    const record = patternMakerRecord(chart as Pattern);
    if (hasJoinedRib(record)) {
      checkJoinedRibSettings({ mode: options.mode, locale: wording.locale, stitch: popts.stitch, cellStitches: popts.cellStitches, cellRows: popts.cellRows, settings: s });
    }
    if (s.workDirection === 'sideToSide') {
      if (options.mode === 'garment') throw invalidOption('Garment wording is written for rows worked across the piece, not side to side.');
      return planSideToSideRows(grid, chart.palette, s, popts);
    }
    const garment = usesGarmentWording({
      mode: options.mode,
      record,
      stitch: popts.stitch,
      cellStitches: popts.cellStitches,
      cellRows: popts.cellRows,
      rowOrder: s.rowOrder,
      rowNumbering: s.rowNumbering,
      locale: wording.locale,
    });
    if (garment) {
      // Garment rows are written piece by piece, so a plain rectangle is planned as one piece too.
      const plan = planShaped(chart, grid, s, popts, marks, mask, dividers, 'rows');
      const directionRecorded = record !== null && readConstructionDirection(record.constructionDirection) !== null;
      if (ponchoColorworkRefused(plan, record, directionRecorded)) {
        if (options.mode === 'garment') throw invalidOption(PONCHO_COLORWORK_REFUSAL);
        return shaped ? planShaped(chart, grid, s, popts, marks, mask, dividers, 'rows') : planCrochetRows(grid, chart.palette, s, popts);
      }
      const construction = planConstruction(plan, record, directionRecorded);
      const info = garmentInfo(record, chart.gauge, chart.meta?.notes);
      if (construction) info.construction = construction;
      let bust: ReturnType<typeof planBust>;
      try {
        bust = planBust(plan, record);
      } catch (e) {
        // Bust passes that do not fit their rows are refused when garment wording is asked for;
        // otherwise the chart is written whole in the standard wording, which follows its rows as charted.
        if (options.mode === 'garment' || !(e instanceof InstructionVerificationError)) throw e;
        return shaped ? planShaped(chart, grid, s, popts, marks, mask, dividers, 'rows') : planCrochetRows(grid, chart.palette, s, popts);
      }
      if (bust) {
        info.bust = bust;
        if (bust.passes) info.construction = { kind: 'bustPasses' };
      }
      plan.header.garment = info as unknown as Record<string, unknown>;
      return plan;
    }
    if (shaped) return planShaped(chart, grid, s, popts, marks, mask, dividers, 'rows');
    return planCrochetRows(grid, chart.palette, s, popts);
  }
  if (isKnitting(craft) && shaped) {
    if (s.knitConstruction === 'inTheRound') throw shapingError(craft, 'inTheRound');
    return planShaped(chart, grid, s, popts, marks, mask, dividers, 'knit');
  }
  return PLANNERS[craft]!(grid, chart.palette, s, popts);
}

/** A hat crown, earflap or edge round: written by its own rules, never by the standard rows. */
function planHatConstruction(
  chart: ChartInput,
  grid: BareGrid,
  s: EffectiveSettings,
  popts: PlannerOptions,
  options: GenerateOptions,
  mask: Uint8Array,
  wording: Wording,
): InstructionPlan | null {
  const record = patternMakerRecord(chart as Pattern);
  const worked = record?.worked;
  // A poncho circle is also worked in rounds, but of its own recipe.
  if (!isHatWorked(worked) || record?.instructionConstruction !== undefined) return null;
  const startsAtTop = constructionStartsAtTop(record);
  checkHatSettings({ worked, mode: options.mode, locale: wording.locale, stitch: popts.stitch, cellStitches: popts.cellStitches, cellRows: popts.cellRows, settings: s, startsAtTop });
  const base = planCrochetRows(grid, chart.palette, s, popts);
  const { plan, hat } = planHatRows(base, grid, mask, worked, startsAtTop);
  plan.header.garment = { ...garmentInfo(record, chart.gauge, chart.meta?.notes), hat } as unknown as Record<string, unknown>;
  return plan;
}

function shapeFor(kind: 'rows' | 'knit', s: EffectiveSettings): (n: number) => RowShape {
  if (kind === 'knit') return (n) => (n % 2 === 0 ? { direction: 'leftToRight', side: 'WS', knitStitch: 'purl' } : { direction: 'rightToLeft', side: 'RS', knitStitch: 'knit' });
  return (n) => ({ direction: rowDirection(n, s), side: rowSide(n, s) });
}

function planShaped(
  chart: ChartInput,
  grid: BareGrid,
  s: EffectiveSettings,
  popts: PlannerOptions,
  marks: Marks | null,
  mask: Uint8Array,
  dividers: Divider[],
  kind: 'rows' | 'knit',
): InstructionPlan {
  if (kind === 'rows' && !Object.hasOwn(TURNING_CHAIN, popts.stitch)) throw invalidOption(`Unsupported row stitch "${popts.stitch}".`);
  checkPositiveInteger('cellStitches', popts.cellStitches);
  checkPositiveInteger('cellRows', popts.cellRows);
  const key = buildColorKey(chart.palette, squareCounts(grid.cells, mask), s.colorNaming, popts.wording);
  const turningChain = kind === 'knit' ? 0 : TURNING_CHAIN[popts.stitch]!;
  const result = planShapedPieces({
    grid,
    mask,
    names: marks?.names ?? [],
    dividers,
    fromBottom: s.rowNumbering !== 'topDown',
    cellStitches: popts.cellStitches,
    cellRows: popts.cellRows,
    shapeOf: shapeFor(kind, s),
    turningChain,
    wording: popts.wording,
    maxCarriedColors: popts.maxCarriedColors,
    pieceName: pieceNameOf(chart),
  });
  const rows: RowPlan[] = result?.rows ?? [];
  // Runs either side of a gap are not a colour change: the yarn is bound off there.
  if (kind === 'knit') for (const r of rows) if (chart.craft === 'knitIntarsia') r.colorChanges = r.runs.length - 1 - (r.gaps?.length ?? 0);
  const header = {
    kind,
    craft: chart.craft,
    title: popts.title,
    settings: s,
    unit: 'stitches' as const,
    chartCols: grid.cols,
    chartRows: grid.rows,
    rowCount: rows.length,
    colorKey: key.entries,
    stitch: kind === 'knit' ? 'knit' : popts.stitch,
    cellStitches: popts.cellStitches,
    cellRows: popts.cellRows,
  } as InstructionPlan['header'];
  const pieces = result?.pieces ?? [];
  if (kind === 'rows' && pieces.length === 1) header.foundation = foundationChain(rows[0]!.total, popts.stitch);
  if (kind === 'knit') header.knit = { construction: 'flat', intarsia: chart.craft === 'knitIntarsia', castOn: rows[0]?.total ?? 0 };
  const warnings: PlanWarning[] = [...key.warnings];
  const empty = result ? emptyCellsWarning(result.emptyCells, result.emptyRows, 'rows', popts.wording) : null;
  if (empty) warnings.push(empty);
  if (popts.maxCarriedColors !== undefined && result) {
    const w = carriedWarning(result.carriedRows, popts.maxCarriedColors, popts.wording);
    if (w) warnings.push(w);
  }
  const plan: InstructionPlan = { header, rows, warnings, pieces };
  verifyShapedPlan(plan, grid, mask);
  return plan;
}

// ---------------------------------------------------------------------------
// Plans of the shape alone

/** The header of a plan without colour and, for shaped charts, the rows and pieces of the shape; null where there is none. */
export function instructionShape(chart: ChartInput, wording: Wording = EN_WORDING): InstructionPlan | null {
  const craft = chart.craft;
  const rowsCraft = craft === 'graphghan' || craft === 'tapestry';
  if (!rowsCraft && craft !== 'c2c' && !isKnitting(craft)) return null;
  checkGridShape({ cols: chart.grid.cols, rows: chart.grid.rows, cells: chart.cells });
  const { cols, rows } = chart.grid;
  const m = chartMarks(chart);
  const marks = hasMarks(m) ? m : null;
  const dividers = dividersOf(chart);
  const mask = marks?.mask ?? new Uint8Array(cols * rows);
  if (mask.every((v) => v === 1)) return null;
  const settings = settingsForKind(craft, effectiveSettings(chart, {}));
  const popts = plannerOptions(chart, settings, {}, wording);
  const shaped = marks !== null || (dividers.length > 0 && (rowsCraft || isKnitting(craft)));
  const solid = new Uint16Array(cols * rows).fill(1);
  const palette = [{ key: 1, name: '', abbrev: '', rgb: { r: 0, g: 0, b: 0 }, symbolId: '', order: 0 }];
  const key = buildColorKey(chart.palette, squareCounts(chart.cells, mask), settings.colorNaming, wording);

  if (craft === 'c2c') {
    const g = c2cGeometry(settings.startCorner, settings.leftHanded);
    const header = {
      kind: 'c2c',
      craft,
      title: popts.title,
      settings,
      unit: 'tiles',
      chartCols: cols,
      chartRows: rows,
      rowCount: cols + rows - 1,
      colorKey: key.entries,
      stitch: settings.c2cTile,
      cellStitches: 1,
      cellRows: 1,
      c2c: { tile: settings.c2cTile },
    } as InstructionPlan['header'];
    if (cols + rows - 1 > 1) header.c2c!.row2Edge = c2cDiagonal(1, cols, rows, settings.startCorner, g).startEdge;
    if (cols + rows - 1 > 2) header.c2c!.row3Edge = c2cDiagonal(2, cols, rows, settings.startCorner, g).startEdge;
    if (shaped) header.c2c!.shapingMethodMissing = c2cHole(cols, rows, mask, settings.startCorner) ? 'hole' : 'shape';
    return { header, rows: [], warnings: [] };
  }

  const sideToSide = rowsCraft && settings.workDirection === 'sideToSide';
  if (!shaped) {
    const plan = (sideToSide ? planSideToSideRows : isKnitting(craft) ? generateKnit : planCrochetRows)(
      { cols, rows, cells: solid },
      palette,
      settings,
      popts,
    );
    plan.header.colorKey = key.entries;
    return { header: plan.header, rows: [], warnings: [] };
  }
  if (isKnitting(craft) && settings.knitConstruction === 'inTheRound') {
    const plan = generateKnit({ cols, rows, cells: solid }, palette, settings, popts);
    plan.header.colorKey = key.entries;
    plan.header.knit!.shapingMethodMissing = 'shape';
    const first = firstStitchedRowWidth(cols, rows, mask, settings.rowNumbering !== 'topDown');
    plan.header.knit!.castOn = first * popts.cellStitches;
    return { header: plan.header, rows: [], warnings: [] };
  }
  if (sideToSide) {
    // Planned on the transposed grid: chart columns become rows.
    const tMask = new Uint8Array(cols * rows);
    for (let r = 0; r < rows; r++) for (let c = 0; c < cols; c++) tMask[c * rows + r] = mask[r * cols + c]!;
    const fromRight = settings.startCorner === 'bottomRight' || settings.startCorner === 'topRight';
    const fromBottom = settings.startCorner === 'bottomRight' || settings.startCorner === 'bottomLeft';
    const tSettings: EffectiveSettings = { ...settings, rowNumbering: fromRight ? 'bottomUp' : 'topDown', workDirection: 'rows' };
    const odd = fromBottom ? 'rightToLeft' : 'leftToRight';
    const shapeOf = (n: number): RowShape => ({
      direction: settings.rowOrder === 'alternating' && n % 2 === 0 ? (odd === 'rightToLeft' ? 'leftToRight' : 'rightToLeft') : odd,
      side: rowSide(n, settings),
    });
    const names = (marks?.names ?? []).map((n) => ({ name: n.name, anchor: { row: n.anchor.col, col: n.anchor.row } }));
    const result = planShapedPieces({
      grid: { cols: rows, rows: cols, cells: new Uint16Array(cols * rows).fill(1) },
      mask: tMask,
      names,
      fromBottom: tSettings.rowNumbering !== 'topDown',
      cellStitches: popts.cellStitches,
      cellRows: popts.cellRows,
      shapeOf,
      turningChain: TURNING_CHAIN[popts.stitch] ?? 1,
      wording,
    });
    const base = planSideToSideRows({ cols, rows, cells: solid }, palette, settings, popts);
    base.header.colorKey = key.entries;
    const mapped = (result?.rows ?? []).map((r): RowPlan => {
      const up = r.direction === 'rightToLeft';
      const out: RowPlan = {
        ...r,
        direction: up ? 'bottomToTop' : 'topToBottom',
        startEdge: up ? 'bottom' : 'top',
        first: { row: r.first.col, col: r.first.row },
        last: { row: r.last.col, col: r.last.row },
        chartCol: r.chartRow,
      };
      delete out.chartRow;
      return out;
    });
    const pieces = (result?.pieces ?? []).map((p) => ({ ...p, anchor: { row: p.anchor.col, col: p.anchor.row } }));
    return { header: { ...base.header, rowCount: mapped.length }, rows: mapped, warnings: [], pieces };
  }
  const shapePlan = generateInstructions({ ...chart, cells: solid, palette }, { noStitch: { mask, names: marks?.names ?? [] } });
  const header = { ...shapePlan.header, colorKey: key.entries };
  return { header, rows: shapePlan.rows, warnings: [], pieces: shapePlan.pieces };
}

function firstStitchedRowWidth(cols: number, rows: number, mask: Uint8Array, fromBottom: boolean): number {
  for (let i = 0; i < rows; i++) {
    const r = fromBottom ? rows - 1 - i : i;
    let n = 0;
    for (let c = 0; c < cols; c++) if (!mask[r * cols + c]) n++;
    if (n > 0) return n;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// What a caller shows

/** The plan, or the state to show instead: crafts without rows and empty charts are known before planning. */
export function tryInstructions(chart: ChartInput, options: GenerateOptions = {}): { state: 'ready'; plan: InstructionPlan } | InstructionState {
  if (!isWorkedInRows(chart.craft)) return { state: 'noneForCraft' };
  const m = optionMarks(options.noStitch, chart.grid.cols, chart.grid.rows) ?? chartMarks(chart);
  let stitched = false;
  for (let i = 0; i < chart.cells.length && !stitched; i++) if (!m || !m.mask[i]) stitched = true;
  if (!stitched) return { state: 'empty' };
  try {
    return { state: 'ready', plan: generateInstructions(chart, options) };
  } catch (e) {
    return instructionFailureState(e);
  }
}

/** The written-rows check of a chart, as a rescaled chart reports it. */
export type WrittenRowsCheck = { state: 'none' } | { state: 'verified'; rows: number } | { state: 'failed'; row: number; message: string };

export function writtenRowsCheck(chart: ChartInput, options: GenerateOptions = {}): WrittenRowsCheck {
  if (!isWorkedInRows(chart.craft)) return { state: 'none' };
  try {
    return { state: 'verified', rows: generateInstructions(chart, options).rows.length };
  } catch (e) {
    const row = typeof (e as { rowNumber?: unknown }).rowNumber === 'number' ? (e as { rowNumber: number }).rowNumber : 0;
    return { state: 'failed', row, message: e instanceof Error ? e.message : String(e) };
  }
}
