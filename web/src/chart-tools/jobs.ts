/**
 * The chart tools' jobs as messages: what the worker and the inline path
 * both answer. One handler per job kind; the worker only dispatches.
 */
import type { Rgb } from '../core/model';
import { planCloseLines, type CloseLinesPlan } from './close-lines';
import { traceBackstitch, type TracedLine } from './backstitch-trace';
import { tidy, type TidyRequest, type TidyResult } from './tidy';
import { checkColors, type CheckColor, type CheckResult, type ColorCheckSettings } from './color-check';
import type { OffsetLayout } from './grid-patches';
import { shade, type ShadeGrid, type ShadeOptions, type ShadeSelection, type ShadingPlan } from './shade';

export interface CloseLinesRequest {
  id: number;
  cols: number;
  rows: number;
  cells: Uint16Array;
  palette: readonly { key: number; rgb: Rgb }[];
  craft: string;
  outlineKey: number;
  mode: 'cells' | 'backstitch';
  mergeDarks: boolean;
  existingLines: readonly TracedLine[];
  frozen: Uint8Array | null;
  mask?: Uint8Array | null;
}

export interface CloseLinesAnswer extends CloseLinesPlan {
  id: number;
  backstitchContrast: boolean;
  lines: TracedLine[];
}

export function answerCloseLines(req: CloseLinesRequest): CloseLinesAnswer {
  const plan = planCloseLines({ cells: req.cells, cols: req.cols, rows: req.rows }, req.palette, {
    outlineKey: req.outlineKey, mergeDarks: req.mergeDarks, diagonals: req.craft === 'c2c' ? 'corner' : 'connect', closeGaps: true, reach: 2,
    mask: req.mask ?? null, frozen: req.frozen,
  });
  if (req.mode !== 'backstitch') return { ...plan, id: req.id, backstitchContrast: false, lines: [] };
  const traced = traceBackstitch({
    cells: plan.cells, cols: req.cols, rows: req.rows, palette: req.palette, outlineKey: plan.outlineKey, mask: req.mask ?? null, frozen: req.frozen,
    existingLines: req.existingLines,
  });
  return { ...plan, id: req.id, ...traced };
}

export interface ColorCheckRequest {
  id: number;
  cols: number;
  rows: number;
  cells: Uint16Array;
  palette: readonly CheckColor[];
  settings: ColorCheckSettings;
  offset: OffsetLayout | null;
  dismissed: readonly number[];
}

export function answerColorCheck(req: ColorCheckRequest): { id: number; result: CheckResult } {
  return { id: req.id, result: checkColors(req, req.palette, req.settings, req.offset, new Set(req.dismissed)) };
}

export interface ShadingRequest {
  id: number;
  cells: Uint16Array;
  grid: Omit<ShadeGrid, 'cells'>;
  selection: ShadeSelection;
  options: ShadeOptions;
}

export type ChartToolJob =
  | { kind: 'shade'; request: ShadingRequest }
  | { kind: 'closeLines'; request: CloseLinesRequest }
  | { kind: 'tidy'; request: TidyRequest }
  | { kind: 'colorCheck'; request: ColorCheckRequest };

export type ChartToolAnswer =
  | { kind: 'shade'; id: number; answer: ShadingPlan }
  | { kind: 'closeLines'; id: number; answer: CloseLinesAnswer }
  | { kind: 'tidy'; id: number; answer: TidyResult }
  | { kind: 'colorCheck'; id: number; answer: { id: number; result: CheckResult } }
  | { kind: 'error'; id: number; message: string };

export function runJob(job: ChartToolJob): ChartToolAnswer {
  switch (job.kind) {
    case 'shade':
      return { kind: 'shade', id: job.request.id, answer: shade({ ...job.request.grid, cells: job.request.cells }, job.request.selection, job.request.options) };
    case 'closeLines':
      return { kind: 'closeLines', id: job.request.id, answer: answerCloseLines(job.request) };
    case 'tidy':
      return { kind: 'tidy', id: job.request.id, answer: tidy(job.request) };
    case 'colorCheck':
      return { kind: 'colorCheck', id: job.request.id, answer: answerColorCheck(job.request) };
  }
}

/** The buffers an answer hands back instead of copying. */
export function answerTransfers(answer: ChartToolAnswer): ArrayBuffer[] {
  if (answer.kind === 'tidy') return [answer.answer.indices.buffer, answer.answer.before.buffer, answer.answer.after.buffer] as ArrayBuffer[];
  if (answer.kind === 'closeLines') return [answer.answer.cells.buffer as ArrayBuffer];
  if (answer.kind === 'shade') return [answer.answer.source.cells.buffer as ArrayBuffer];
  return [];
}
