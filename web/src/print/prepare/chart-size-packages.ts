/**
 * A single chart in several sizes: the sizes of the maker's own size table
 * (kept in the chart once confirmed) or of the size template the chart was
 * started from. Each size is drafted as a chart of its own grid with the
 * artwork centred on the background, its written rows checked, and the
 * sizes laid out as one size package.
 */
import type { Pattern } from '../../core';
import {
  backgroundOf, cellsPerInch, chartPartCount, chartParts, CHART_SIZING_KEY, draftSize, readChartSizing, tableGrids, templateSizes,
  type ChartSizing, type SizeGrid,
} from '../packages/chart-sizing';
import { CM_PER_INCH } from '../../yarn';
import { capitalise } from '../print-info';
import { printInstructions } from '../written-instructions';
import { BUDGET_CELLS, GradingBudgetError } from './budget';
import { PreparationError } from './errors';
import { wordsOf } from './garment-packages';
import type { PackageContext } from './packages';
import { buildSizePackage, excludedNotes, translatorOf, type DraftedSize, type SizeField } from './size-package';
import type { ExcludedSize, PrepareRequest, PrepareResult } from './types';

/** The own size table as a request carries it: the record and the chart's cells per inch. */
export interface ChartWorksheet { sizing: unknown; perInch: { across: number; down: number } | null }

/** The own table of a worksheet and each of its sizes as a grid, or null when either cannot be used. */
function worksheetGrids(worksheet: unknown, chart: Pick<Pattern, 'grid'> | null): { sizing: ChartSizing; grids: SizeGrid[] } | null {
  if (typeof worksheet !== 'object' || worksheet === null) return null;
  const { sizing: raw, perInch } = worksheet as Partial<ChartWorksheet>;
  const sizing = readChartSizing(raw);
  if (!sizing || !perInch || !(perInch.across > 0) || !(perInch.down > 0) || !Number.isFinite(perInch.across) || !Number.isFinite(perInch.down)) return null;
  const grids = tableGrids(sizing, perInch);
  // The size the chart already is was confirmed by the maker: it keeps the chart's own grid.
  const current = sizing.table.sizes.find((s) => s.id === sizing.currentSize)!;
  return {
    sizing,
    grids: grids.map((g) => (g.size === current.label && chart ? { ...g, cols: chart.grid.cols, rows: chart.grid.rows } : g)),
  };
}

/** The sizes a single chart can print in, and how a request carries them; null for a chart with neither table nor template. */
export function chartSizesOf(pattern: Pattern): { charts: NonNullable<PrepareRequest['charts']>; sizes: readonly string[]; current: string } | null {
  const template = templateSizes(pattern);
  if (template) {
    const sizes = template.sizes.map((s) => s.size);
    return { charts: { blank: { available: true, sizes, currentSize: template.current, reason: null } }, sizes, current: template.current };
  }
  if (!Object.hasOwn(pattern.extensions, CHART_SIZING_KEY)) return null;
  const worksheet: ChartWorksheet = { sizing: pattern.extensions[CHART_SIZING_KEY], perInch: cellsPerInch(pattern) };
  const read = worksheetGrids(worksheet, pattern);
  if (!read) return null;
  const current = read.sizing.table.sizes.find((s) => s.id === read.sizing.currentSize)!.label;
  return { charts: { worksheet }, sizes: read.grids.map((g) => g.size), current };
}

/**
 * The check made before any work: a table that cannot be read, or whose
 * sizes together hold more cells than a package may, is refused with the
 * budget error. With each layer a piece, every size is drafted once a
 * layer, so the chart's layers count too.
 */
export function validateWorksheet(worksheet: unknown, chart: Pattern | null = null): void {
  const read = worksheetGrids(worksheet, null);
  if (!read) throw new GradingBudgetError();
  const parts = chart ? chartPartCount(chart, read.sizing.layerPieces) : 1;
  // A chart of several parts holds a copy of the chart's grid for each.
  const copies = parts > 1 && chart ? chart.grid.cols * chart.grid.rows * parts : 0;
  const cells = read.grids.reduce((n, g) => n + g.cols * g.rows, 0) * parts + copies;
  if (cells > BUDGET_CELLS) throw new GradingBudgetError();
}

/** A size's finished measurements: across and down in stitches for a template, else width and length in the chart's unit and the body measurements. */
function sizeFields(grid: SizeGrid, template: boolean, metric: boolean, text: (key: string, args?: Record<string, unknown>) => string): SizeField[] {
  const field = (meaning: string, label: string, value: number): SizeField => ({ meaning, label, value, visibility: 'finished' });
  if (template) return [field('stitches', text('print.doc.sizes.stitches'), grid.cols), field('rows', text('print.doc.sizes.rows'), grid.rows)];
  const unit = (inches: number) => (metric ? inches * CM_PER_INCH : inches);
  const named = { unit: metric ? 'cm' : 'in' };
  const fields = [field('width', text('print.doc.sizes.width', named), unit(grid.width)), field('length', text('print.doc.sizes.length', named), unit(grid.length))];
  for (const [key, value] of Object.entries(grid.body ?? {})) fields.push(field(`body:${key}`, key, unit(value)));
  return fields;
}

/**
 * Drafts each requested size of a single chart and lays out its size
 * package. Sizes that cannot be made are left out with their codes; a size
 * whose written rows cannot be written, or do not combine with the others',
 * is left out as "verificationFailed".
 */
export async function buildChartSizePackage(request: PrepareRequest, context: PackageContext): Promise<PrepareResult> {
  const pattern = request.pieces[0]!;
  const worksheet = request.charts?.worksheet;
  const fromTable = worksheet !== undefined && worksheet !== null ? worksheetGrids(worksheet, pattern) : null;
  const template = fromTable ? null : templateSizes(pattern);
  if (!fromTable && !template) throw new PreparationError(capitalise(context.text('print.sizes.issue.unsupportedChart')));
  const grids = fromTable ? fromTable.grids : template!.sizes;
  // Each part keeps its own background: the maker's choice for its index, else the colour its edges share.
  const parts = chartParts(pattern, fromTable?.sizing.layerPieces ?? false).map((part) => ({
    ...part, background: backgroundOf(part.pattern, fromTable ? fromTable.sizing.backgrounds[String(part.index)] : undefined),
  }));
  const tr = translatorOf(context, pattern);
  const name = request.pieceNames[0]?.trim() || request.title;
  const metric = pattern.units === 'metric';
  const instructions = request.settings.sections.instructions;

  const sizes = request.requestedSizes;
  const drafted: DraftedSize[] = [];
  const excluded: ExcludedSize[] = [];
  for (const [i, size] of sizes.entries()) {
    await context.step({ phase: 'drafting', done: i, total: sizes.length, size });
    const grid = grids.find((g) => g.size === size);
    if (!grid) {
      excluded.push({ size, pieceId: null, code: 'invalidSize' });
      continue;
    }
    // A size is made only when every part can be: a part left out leaves the size incomplete.
    const pieces: DraftedSize['pieces'] = [];
    for (const part of parts) {
      const pieceId = parts.length > 1 ? part.id : null;
      const draft = draftSize(part.pattern, grid, part.background);
      if (draft.kind === 'excluded') {
        excluded.push({ size, pieceId, code: draft.code });
        break;
      }
      const cells = draft.pattern.grid.cols * draft.pattern.grid.rows;
      context.budget.charge(cells, cells);
      if (instructions && printInstructions(draft.pattern).state !== 'included') {
        excluded.push({ size, pieceId, code: 'verificationFailed' });
        break;
      }
      pieces.push({ id: part.id, name: part.name ?? name, quantity: 1, pattern: draft.pattern, notes: [] });
    }
    if (pieces.length < parts.length) continue;
    drafted.push({ size, yarn: null, fields: sizeFields(grid, !fromTable, metric, (key, args) => tr.text(key, args)), pieces });
  }
  await context.step({ phase: 'layout', done: 0, total: 1 });
  const inputFor = (p: Pattern) => context.chartInput(p);
  const notes = fromTable
    ? [tr.text('print.doc.sizes.confirmedTable', { table: tr.text(`print.doc.sizes.table.${fromTable.sizing.table.id}`) }), tr.text(fromTable.sizing.table.sizes.some((s) => s.body) ? 'print.doc.sizes.customBody' : 'print.doc.sizes.tableBasis')]
    : [tr.text('print.doc.sizes.blankBody')];
  const documents = drafted.length === 0
    ? [excludedNotes(request, context, excluded, inputFor)]
    // Rows of a chart worked row by row tighten to one line over a run of plain rows before the sizes combine.
    : buildSizePackage(request, context, drafted, excluded, { inputFor, words: wordsOf(tr), cover: request.coverPicture, combine: { tightenRows: true }, notes });
  await context.step({ phase: 'layout', done: 1, total: 1 });
  return {
    documents, multisize: { sizes: drafted.filter((d) => !excluded.some((e) => e.size === d.size)).map((d) => d.size), excluded },
    writtenAvailable: true, capability: null, currentEssentialsAvailable: true, chartGrid: { cols: pattern.grid.cols, rows: pattern.grid.rows },
  };
}

