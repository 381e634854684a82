/**
 * The edit that puts a chart brought in from another program's file onto a
 * new, empty chart: grid size, squares, palette, fabric and the grid-bound
 * records, all in one undoable step.
 */
import type { ChangeNotice, ChangeRecord, Edit, EditState } from './changes';
import { CoreError } from './errors';
import { GRID_BOUND_KEYS } from './grid-changes';
import type { Fabric, PaletteEntry } from './model';

export interface ChartImportPayload {
  cols: number;
  rows: number;
  cells: Uint16Array;
  palette: readonly PaletteEntry[];
  fabric?: Fabric;
  /** The grid-bound extension records by key, in their stored form. */
  records: Readonly<Record<string, unknown>>;
}

interface Content {
  cols: number;
  rows: number;
  cells: Uint16Array;
  palette: PaletteEntry[];
  fabric: Fabric | undefined;
  records: Record<string, unknown>;
  selection: EditState['selection'];
}

function takeContent(state: EditState): Content {
  const { pattern } = state;
  const records: Record<string, unknown> = {};
  for (const key of GRID_BOUND_KEYS) if (Object.hasOwn(pattern.extensions, key)) records[key] = pattern.extensions[key];
  return {
    cols: pattern.grid.cols,
    rows: pattern.grid.rows,
    cells: pattern.cells,
    palette: pattern.palette,
    fabric: pattern.fabric,
    records,
    selection: state.selection,
  };
}

function putContent(state: EditState, content: Content): void {
  const { pattern } = state;
  pattern.grid = { ...pattern.grid, cols: content.cols, rows: content.rows };
  pattern.cells = content.cells;
  pattern.palette = content.palette;
  if (content.fabric) pattern.fabric = content.fabric;
  else delete pattern.fabric;
  for (const key of GRID_BOUND_KEYS) {
    if (Object.hasOwn(content.records, key)) pattern.extensions[key] = content.records[key];
    else delete pattern.extensions[key];
  }
  state.selection = content.selection;
}

class ImportSwap implements ChangeRecord {
  readonly kind = 'chartImport';
  readonly structural = true;
  constructor(private other: Content) {}
  private swap(state: EditState): void {
    const mine = takeContent(state);
    putContent(state, this.other);
    this.other = mine;
  }
  revert(state: EditState): void {
    this.swap(state);
  }
  reapply(state: EditState): void {
    this.swap(state);
  }
  describe(notices: ChangeNotice[]): void {
    for (const kind of ['grid', 'palette', 'selection'] as const) notices.push({ kind });
  }
}

/** Refuses squares that do not fill the grid or name a colour the palette lacks; `command` names the edit in the message. */
export function checkImportedCells(command: string, payload: Pick<ChartImportPayload, 'cols' | 'rows' | 'cells' | 'palette'>): void {
  const { cols, rows, cells, palette } = payload;
  if (cells.length !== cols * rows) {
    throw new CoreError('INVALID_ARGUMENT', `${command}: cells length does not match the grid.`);
  }
  const keys = new Set(palette.map((e) => e.key));
  for (let i = 0; i < cells.length; i++) {
    const k = cells[i]!;
    if (k !== 0 && !keys.has(k)) {
      throw new CoreError('UNKNOWN_PALETTE_KEY', `${command}: cell key ${k} is not in the palette.`, { key: k });
    }
  }
}

/** The chart-import edit, labelled as the caller's words say; a time-lapse shows it whole. */
export function importChartCommand(payload: ChartImportPayload, label: string): Edit & { readonly timelapse: 'whole' } {
  return {
    type: 'chartImport',
    label,
    timelapse: 'whole',
    apply(state, context) {
      const { cols, rows, cells, palette } = payload;
      checkImportedCells('importChartCommand', payload);
      const records: Record<string, unknown> = {};
      for (const key of GRID_BOUND_KEYS) if (Object.hasOwn(payload.records, key)) records[key] = structuredClone(payload.records[key]);
      const record = new ImportSwap({
        cols,
        rows,
        cells: cells.slice(),
        palette: structuredClone([...palette]),
        fabric: payload.fabric ? structuredClone(payload.fabric) : undefined,
        records,
        selection: null,
      });
      record.reapply(state);
      for (const e of palette) context.notePaletteKey(e.key);
      return record;
    },
  };
}
