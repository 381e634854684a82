/**
 * The tool option keys of the UI store with their allowed values, and the
 * facts the option panels show: which controls a tool has in the mode and
 * craft, the panel's head, and the texts that depend on the chart.
 */
import { layerStackOf, paletteEntry, type CraftId } from '../../core';
import { BRUSH_SIZES, type EditorController } from '../canvas/controller';
import type { EditorUiState, ToolId, UiPatch } from '../ui-store';

export const MIRROR_MODES = ['off', 'leftRight', 'topBottom', 'both'] as const;
export const SELECT_MODES = ['new', 'add', 'remove'] as const;
export const SELECT_SHAPES = ['box', 'lasso', 'wandTouching', 'wandEverywhere', 'thing'] as const;
export const SHAPE_KIND_VALUES = ['line', 'rectangle', 'oval'] as const;
export const NO_STITCH_MODE_VALUES = ['highlight', 'box', 'fillArea', 'unmark'] as const;
export const NO_STITCH_SIZE_VALUES = [1, 2, 3, 5] as const;
export const FRACTIONAL_KINDS = ['quarter', 'half', 'threeQuarter'] as const;
export const THING_GROW = { min: -5, max: 10 } as const;

type Check = (value: unknown) => boolean;
const oneOf = (values: readonly unknown[]): Check => (v) => values.includes(v);
const isBool: Check = (v) => typeof v === 'boolean';

/** Every option key the panels set, with the values it may take. */
const OPTION_CHECKS = {
  brushSize: oneOf(BRUSH_SIZES),
  mirror: oneOf(MIRROR_MODES),
  straightLines: isBool,
  fillEverywhere: isBool,
  fillDiagonals: isBool,
  eraseOnlyCurrent: isBool,
  eraseTo: oneOf(['auto', 'background', 'noStitch']),
  pickReturn: isBool,
  shapeKind: oneOf(SHAPE_KIND_VALUES),
  shapeFilled: isBool,
  shapeKeepEven: isBool,
  shapeFromCenter: isBool,
  selectMode: oneOf(SELECT_MODES),
  selectShape: oneOf(SELECT_SHAPES),
  thingLooksAt: oneOf(['photo', 'chart']),
  thingGrow: (v) => typeof v === 'number' && Number.isFinite(v),
  noStitchMode: oneOf(NO_STITCH_MODE_VALUES),
  noStitchSize: oneOf(NO_STITCH_SIZE_VALUES),
  fractionalKind: oneOf(FRACTIONAL_KINDS),
  fractionalMerge: isBool,
  backstitchChain: isBool,
} satisfies Partial<Record<keyof EditorUiState, Check>>;

export type ToolOptionKey = keyof typeof OPTION_CHECKS;

const isOptionKey = (key: string): key is ToolOptionKey => Object.prototype.hasOwnProperty.call(OPTION_CHECKS, key);

/** The store change for one option: null for an unknown key or a value the key does not take. Grow is clamped, not refused. */
export function optionPatch(key: string, value: unknown): UiPatch | null {
  if (!isOptionKey(key) || !OPTION_CHECKS[key](value)) return null;
  if (key === 'thingGrow') return { thingGrow: clampGrow(value as number) };
  if (key === 'mirror') return value === 'off' ? { mirror: 'off' } : { mirror: value as EditorUiState['mirror'], lastMirror: value as EditorUiState['lastMirror'] };
  return { [key]: value } as UiPatch;
}

/** Sets one option; answers whether the value was taken. */
export function setToolOption(ctl: EditorController, key: string, value: unknown): boolean {
  const patch = optionPatch(key, value);
  if (!patch) return false;
  ctl.store.set(patch);
  return true;
}

export function clampGrow(value: number): number {
  if (!Number.isFinite(value)) return 0;
  return Math.min(THING_GROW.max, Math.max(THING_GROW.min, Math.round(value)));
}

/** "Same color" keeps a same-colour shape already chosen, else starts with touching squares. */
export function sameColorShape(current: EditorUiState['selectShape']): EditorUiState['selectShape'] {
  return current === 'wandTouching' || current === 'wandEverywhere' ? current : 'wandTouching';
}

/** The shape tile a select shape belongs to. */
export function selectShapeTile(shape: EditorUiState['selectShape']): 'box' | 'lasso' | 'sameColor' | 'thing' {
  return shape === 'wandTouching' || shape === 'wandEverywhere' ? 'sameColor' : shape;
}

/** The tools whose options the general panel shows. */
export const GENERAL_TOOLS: readonly ToolId[] = ['draw', 'fill', 'erase', 'select', 'pick', 'shapes'];

/** The panel the default view shows for a tool: the general options, a panel of its own, or none built here. */
export function toolPanelOf(tool: ToolId): 'general' | 'fractional' | 'backstitch' | 'noStitch' | 'gradient' | null {
  if (GENERAL_TOOLS.includes(tool)) return 'general';
  if (tool === 'gradient') return 'gradient';
  if (tool === 'fractional' || tool === 'backstitch' || tool === 'noStitch') return tool;
  return null;
}

/** Whether smart selection ("A thing") is offered: the host hands a smart-selection service. */
export function smartSelectOffered(ctl: EditorController): boolean {
  return ctl.props.smartSelect !== undefined && ctl.props.smartSelect !== null;
}

/** Erasing to "No stitch" is offered in advanced mode on crafts other than cross stitch. */
export function offersEraseTo(advanced: boolean, craft: CraftId): boolean {
  return advanced && craft !== 'crossStitch';
}

/** The "Erase to" choice shown: automatic erasing shows as the background colour. */
export function shownEraseTo(eraseTo: EditorUiState['eraseTo']): 'background' | 'noStitch' {
  return eraseTo === 'noStitch' ? 'noStitch' : 'background';
}

/** The head of the general options: the tool's name and hint, or the read-only notice for tools that edit. */
export function toolHead(ctl: EditorController, tool: ToolId): { title: string; hint: string } {
  const craft = ctl.doc.pattern.craft;
  const title = ctl.t(`editor.tool.${tool}`);
  if (!ctl.canEdit() && tool !== 'select' && tool !== 'pick') return { title, hint: ctl.t('opt.readOnly') };
  const key = tool === 'erase' && craft === 'crossStitch' ? 'rail.hint.eraseCrossStitch' : `rail.hint.${tool}`;
  return { title, hint: ctl.t(key, { cellsPlural: ctl.t(`noun.cellsPlural.${craft}`), cell: ctl.t(`noun.cell.${craft}`) }) };
}

/** The brush size hint: "{n} × {n} — paints {cells} at a time.". */
export function brushHint(ctl: EditorController, n: number): string {
  return ctl.t('opt.brushHint', { n, cells: ctl.cellsText(n * n) });
}

/** The current colour as the colour row shows it, or null when there is none. */
export function currentColorChip(ctl: EditorController): { key: number; name: string; letter: string; rgb: { r: number; g: number; b: number } } | null {
  const key = ctl.store.get().currentKey;
  const entry = key ? paletteEntry(ctl.doc.pattern, key) : undefined;
  return entry ? { key, name: entry.name, letter: entry.abbrev, rgb: entry.rgb } : null;
}

/** Pressing the colour chip opens the colour in the side panel. */
export function openColorPatch(key: number): UiPatch {
  return { colorOpenKey: key };
}

/** Whether the chart has text layers (the draw panel then says how to change words). */
export function hasTextLayers(ctl: EditorController): boolean {
  return layerStackOf(ctl.doc.pattern)?.layers.some((l) => l.kind === 'text') ?? false;
}

/** Tools that make or read a selection rather than work inside it, and have no panel of their own. */
const OUTSIDE_SELECTION_TOOLS: readonly ToolId[] = ['select', 'pick'];

/**
 * Whether the side panel shows the selection view: a floating piece, or a
 * selection while the current tool does not work inside it and no tool panel
 * is asked over it. Painting tools keep their options over a selection.
 */
export function showsSelectionView(s: Pick<EditorUiState, 'floating' | 'tool' | 'toolOverSelection'>, hasSelection: boolean): boolean {
  if (s.floating !== null) return true;
  return hasSelection && OUTSIDE_SELECTION_TOOLS.includes(s.tool) && !s.toolOverSelection;
}

export function selectionExists(ctl: EditorController): boolean {
  // The bounds, not the selection: a moving piece's selection would be cut to the chart at every move.
  return ctl.doc.selectionBounds !== null;
}
