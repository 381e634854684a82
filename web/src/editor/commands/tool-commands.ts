/**
 * The commands of the selection, clipboard, piece, shape, stitch, no-stitch,
 * outline and chart-size tools, in groups that the editor's command list
 * takes in at their places in its order.
 */
import type { CommandArgs, CommandRecord, Shortcut } from '../../commands';
import { allowsNoStitchMarks, blankUnmarkedCount, hasNoStitchMarks } from '../../core';
import { wordList } from '../../strings';
import type { EditorController } from '../canvas/controller';
import { floatOf, pieceOf } from '../tools/floats';
import { clearSelectionContents, copy, cut, pasteArea, reopenActiveLayer, reopenRefusalKey } from '../tools/pieces';
import { paste } from '../picture-paste';
import {
  deselect, fillSelection, fillSelectionWithNewColor, invertTheSelection, selectAllCells, selectAllOfColor, selectLine, transform,
} from '../tools/selection';
import { clearColorsUnderMarks, markBlankSquares, markOutsideSelectionNoStitch, markSelectionNoStitch } from '../tools/no-stitch';
import { applyOutline, cancelOutline, draftOf, editOutlineLayer, isOutlineLayer, startOutline, updateOutlineLayerNow } from '../tools/outline';
import { cropToSelection, deleteLine, trimEdges, insertLine, requestAddRowsColumns, requestInsertLine, type LineEdge, type LineKind } from '../tools/chart-size';

const key = (k: string, flags: Omit<Shortcut, 'key'> = {}): Shortcut => ({ key: k, ...flags });

/** A square argument ({square: {col, row}} or {col, row}) inside the chart, else null. */
export function squareArg(ctl: EditorController, args: CommandArgs | undefined): { col: number; row: number } | null {
  const raw = (args && typeof args.square === 'object' && args.square !== null ? args.square : args) as Record<string, unknown> | undefined;
  if (!raw) return null;
  const col = raw.col, row = raw.row;
  const { cols, rows } = ctl.doc.pattern.grid;
  if (typeof col !== 'number' || typeof row !== 'number' || !Number.isInteger(col) || !Number.isInteger(row)) return null;
  return col >= 0 && row >= 0 && col < cols && row < rows ? { col, row } : null;
}

export interface ToolCommandGroups {
  /** After edit.redo. */
  clipboardAndSelection: CommandRecord[];
  /** After tool.toggleEraser. */
  toolsNoStitchSelect: CommandRecord[];
  /** After tool.pick. */
  shapeTools: CommandRecord[];
  /** After edit.undoHistory. */
  editWithoutKeys: CommandRecord[];
  /** Before tool.mirrorOff. */
  advancedTools: CommandRecord[];
  /** After tool.brushSize. */
  chart: CommandRecord[];
}

export function toolCommands(ctl: EditorController): ToolCommandGroups {
  const s = () => ctl.store.get();
  const canEdit = () => ctl.canEdit();
  // The bounds, not the selection: a moving piece's selection would be cut to the chart at every state check.
  const hasSelection = () => ctl.doc.selectionBounds !== null;
  const canCopy = () => hasSelection() || pieceOf(ctl) !== null;
  const blocked = () => (canEdit() ? null : ctl.editBlockedReasonKey());
  const needsSelection = () => blocked() ?? (hasSelection() ? null : 'cp.disabled.needsSelection');
  const craft = () => ctl.doc.pattern.craft;
  const marksCraft = () => allowsNoStitchMarks(craft());
  const tool = (id: string, labelKey: string, toolId: Parameters<EditorController['setTool']>[0], shortcuts: Shortcut[], extra: Partial<CommandRecord> = {}): CommandRecord => ({
    id, labelKey, group: 'tool', shortcuts, isChecked: () => s().tool === toolId, run: () => ctl.setTool(toolId), ...extra,
  });
  const shapeTool = (id: string, labelKey: string, kind: string, k: string): CommandRecord => ({
    id, labelKey, group: 'tool', shortcuts: [key(k)], advanced: true,
    isChecked: () => s().tool === 'shapes' && s().shapeKind === kind,
    run: () => {
      ctl.store.set({ shapeKind: kind });
      ctl.setTool('shapes');
    },
  });
  const transformCommand = (id: string, labelKey: string, action: Parameters<typeof transform>[1], shortcut: Shortcut): CommandRecord => ({
    id, labelKey, group: 'edit', shortcuts: [shortcut], isEnabled: canEdit, disabledReasonKey: blocked, run: () => void transform(ctl, action),
  });
  const lineAt = (args: CommandArgs | undefined) => squareArg(ctl, args) ?? ctl.store.get().cursor ?? ctl.hovered ?? ctl.lastTapped;
  const insertHere = (id: string, labelKey: string, kind: LineKind, edge: LineEdge): CommandRecord => ({
    id, labelKey, group: 'chart', contextOnly: true, contexts: ['cell'], isEnabled: canEdit, disabledReasonKey: blocked,
    run: (args) => {
      const sq = lineAt(args);
      if (sq) requestInsertLine(ctl, kind, kind === 'row' ? sq.row : sq.col, edge);
    },
  });
  const addLineAt = (id: string, labelKey: string, kind: LineKind, atEnd: boolean): CommandRecord => ({
    id, labelKey, group: 'chart', hidden: true, isEnabled: canEdit, disabledReasonKey: blocked,
    dynamicLabel: () => ({ key: labelKey, vars: { cellsPlural: ctl.t(`noun.cellsPlural.${craft()}`) } }),
    run: () => {
      const { cols, rows } = ctl.doc.pattern.grid;
      void insertLine(ctl, kind, atEnd ? (kind === 'row' ? rows : cols) : 0, 1);
    },
  });
  const outlineLayerArg = (args: CommandArgs | undefined) => (typeof args?.layerId === 'string' ? args.layerId : ctl.doc.activeLayerId);
  const lineCount = (kind: LineKind) => (kind === 'row' ? ctl.doc.pattern.grid.rows : ctl.doc.pattern.grid.cols);
  const deleteBySelection = (id: string, labelKey: string, kind: LineKind): CommandRecord => ({
    id, labelKey, group: 'chart', isEnabled: () => canEdit() && hasSelection() && lineCount(kind) > 1,
    disabledReasonKey: () => blocked() ?? (lineCount(kind) <= 1 ? 'cp.disabled.lastLine' : hasSelection() ? null : 'cp.disabled.lineNeedsSelection'),
    run: () => {
      const sel = ctl.doc.selection;
      if (sel) deleteLine(ctl, kind, kind === 'row' ? sel.row : sel.col);
    },
  });
  const deleteHere = (id: string, labelKey: string, kind: LineKind): CommandRecord => ({
    id, labelKey, group: 'chart', contextOnly: true, contexts: ['cell'], isEnabled: () => canEdit() && lineCount(kind) > 1,
    disabledReasonKey: () => blocked() ?? (lineCount(kind) <= 1 ? 'cp.disabled.lastLine' : null),
    run: (args) => {
      const sq = lineAt(args);
      if (sq) deleteLine(ctl, kind, kind === 'row' ? sq.row : sq.col);
    },
  });
  const selectLineCommand = (id: string, labelKey: string, kind: LineKind): CommandRecord => ({
    id, labelKey, group: 'chart', contexts: ['cell'],
    run: (args) => {
      const sq = lineAt(args);
      if (sq) selectLine(ctl, kind, kind === 'row' ? sq.row : sq.col);
    },
  });

  return {
    clipboardAndSelection: [
      {
        id: 'edit.cut', labelKey: 'cmd.edit.cut', group: 'edit', icon: 'scissors', shortcuts: [key('x', { mod: true })], contexts: ['selection'],
        isEnabled: () => canEdit() && canCopy(), disabledReasonKey: needsSelection, run: () => void cut(ctl),
      },
      {
        id: 'edit.copy', labelKey: 'cmd.edit.copy', group: 'edit', icon: 'copy', shortcuts: [key('c', { mod: true })], contexts: ['selection'],
        isEnabled: () => canCopy() && !s().instructionsOpen, disabledReasonKey: () => (canCopy() ? null : 'cp.disabled.needsSelection'),
        run: () => void copy(ctl),
      },
      {
        id: 'edit.paste', labelKey: 'cmd.edit.paste', group: 'edit', icon: 'clipboard-paste', shortcuts: [key('v', { mod: true })],
        isEnabled: canEdit, disabledReasonKey: blocked, run: (args) => void paste(ctl, squareArg(ctl, args) ?? undefined),
      },
      {
        id: 'edit.clear', labelKey: 'cmd.edit.clear', group: 'edit', shortcuts: [key('Delete'), key('Backspace')], contexts: ['selection'],
        isEnabled: () => canEdit() && (hasSelection() || floatOf(ctl) !== null), disabledReasonKey: needsSelection,
        run: () => void clearSelectionContents(ctl),
      },
      {
        id: 'edit.selectAll', labelKey: 'cmd.edit.selectAll', group: 'edit', shortcuts: [key('a', { mod: true })],
        run: () => {
          selectAllCells(ctl);
          ctl.setTool('select', { keepPanel: true });
        },
      },
      {
        id: 'edit.deselect', labelKey: 'cmd.edit.deselect', group: 'edit', shortcuts: [key('d', { mod: true }), key('a', { mod: true, shift: true })],
        isEnabled: hasSelection, disabledReasonKey: () => (hasSelection() ? null : 'cp.disabled.needsSelection'), run: () => deselect(ctl),
      },
      {
        id: 'edit.invertSelection', labelKey: 'cmd.edit.invertSelection', group: 'edit', shortcuts: [key('i', { mod: true, shift: true })],
        advanced: true, run: () => invertTheSelection(ctl),
      },
      transformCommand('edit.flipH', 'cmd.edit.flipH', 'flipH', key('h', { shift: true })),
      transformCommand('edit.flipV', 'cmd.edit.flipV', 'flipV', key('v', { shift: true })),
      transformCommand('edit.rotateLeft', 'cmd.edit.rotateLeft', 'rotateLeft', key('[', { mod: true })),
      transformCommand('edit.rotateRight', 'cmd.edit.rotateRight', 'rotateRight', key(']', { mod: true })),
    ],
    toolsNoStitchSelect: [
      tool('tool.noStitch', 'cmd.tool.noStitch', 'noStitch', [key('n', { shift: true })], { isVisible: marksCraft, isEnabled: marksCraft }),
      tool('tool.select', 'cmd.tool.select', 'select', [key('s')]),
    ],
    shapeTools: [
      shapeTool('tool.line', 'cmd.tool.line', 'line', 'l'),
      shapeTool('tool.rectangle', 'cmd.tool.rectangle', 'rectangle', 'r'),
      shapeTool('tool.oval', 'cmd.tool.oval', 'oval', 'o'),
      {
        id: 'layers.transform', labelKey: 'cmd.layers.transform', group: 'chart', shortcuts: [key('t', { mod: true })],
        isEnabled: () => canEdit() && ctl.float === null && reopenRefusalKey(ctl) === null,
        disabledReasonKey: () => blocked() ?? reopenRefusalKey(ctl),
        run: () => void reopenActiveLayer(ctl),
      },
    ],
    editWithoutKeys: [
      {
        id: 'noStitch.markOutsideSelection', labelKey: 'cmd.noStitch.markOutsideSelection', group: 'edit', contexts: ['selection'],
        isVisible: marksCraft, isEnabled: () => canEdit() && marksCraft() && hasSelection(), disabledReasonKey: needsSelection,
        run: () => void markOutsideSelectionNoStitch(ctl),
      },
      {
        id: 'noStitch.markSelection', labelKey: 'cmd.noStitch.markSelection', group: 'edit', contexts: ['selection'],
        isVisible: marksCraft, isEnabled: () => canEdit() && marksCraft() && hasSelection(), disabledReasonKey: needsSelection,
        run: () => void markSelectionNoStitch(ctl),
      },
      {
        id: 'noStitch.clearUnder', labelKey: 'cmd.noStitch.clearUnder', group: 'edit', isVisible: () => hasNoStitchMarks(ctl.doc.pattern),
        isEnabled: canEdit, disabledReasonKey: blocked, run: () => void clearColorsUnderMarks(ctl),
      },
      {
        id: 'noStitch.markBlanks', labelKey: 'cmd.noStitch.markBlanks', group: 'edit',
        isVisible: () => marksCraft() && blankUnmarkedCount(ctl.doc.pattern, ctl.doc.census) > 0, isEnabled: canEdit, disabledReasonKey: blocked,
        run: () => void markBlankSquares(ctl),
      },
      {
        id: 'canvas.pasteHere', labelKey: 'cmd.canvas.pasteHere', group: 'edit', contextOnly: true, contexts: ['cell'],
        isEnabled: canEdit, disabledReasonKey: blocked, run: (args) => void pasteArea(ctl, squareArg(ctl, args) ?? undefined),
      },
      {
        id: 'edit.outline', labelKey: 'cmd.edit.outline', hintKey: 'cmd.edit.outline.hint', group: 'edit', contexts: ['canvas', 'selection'],
        keywords: wordList(ctl.t('search.keywords.outline')),
        isEnabled: canEdit, disabledReasonKey: blocked,
        run: () => void startOutline(ctl),
      },
      { id: 'edit.outline.apply', labelKey: 'cmd.edit.outline.apply', group: 'edit', hidden: true, isEnabled: () => draftOf(ctl) !== null, run: () => void applyOutline(ctl) },
      { id: 'edit.outline.cancel', labelKey: 'cmd.edit.outline.cancel', group: 'edit', hidden: true, isEnabled: () => draftOf(ctl) !== null, run: () => cancelOutline(ctl) },
      {
        id: 'layers.editOutline', labelKey: 'cmd.layers.editOutline', group: 'chart', hidden: true,
        isEnabled: canEdit, disabledReasonKey: blocked,
        run: (args) => {
          const id = outlineLayerArg(args);
          if (isOutlineLayer(ctl, id)) editOutlineLayer(ctl, id!);
        },
      },
      {
        id: 'layers.updateOutline', labelKey: 'cmd.layers.updateOutline', group: 'chart', hidden: true,
        isEnabled: canEdit, disabledReasonKey: blocked,
        run: (args) => {
          const id = outlineLayerArg(args);
          if (isOutlineLayer(ctl, id)) updateOutlineLayerNow(ctl, id!);
        },
      },
      {
        id: 'edit.fillSelection', labelKey: 'cmd.edit.fillSelection', group: 'edit', contexts: ['selection'],
        isEnabled: () => canEdit() && hasSelection() && s().currentKey !== 0, disabledReasonKey: needsSelection,
        run: () => void fillSelection(ctl),
      },
      {
        id: 'edit.fillSelectionNewColor', labelKey: 'cmd.edit.fillSelectionNewColor', group: 'edit', contexts: ['selection'],
        isEnabled: () => canEdit() && hasSelection(), disabledReasonKey: needsSelection, run: () => fillSelectionWithNewColor(ctl),
      },
    ],
    advancedTools: [
      tool('tool.shapes', 'cmd.tool.shapes', 'shapes', [], { advanced: true }),
      tool('tool.fractional', 'cmd.tool.fractional', 'fractional', [], { advanced: true, isEnabled: () => craft() === 'crossStitch' }),
      tool('tool.backstitch', 'cmd.tool.backstitch', 'backstitch', [], { advanced: true, isEnabled: () => craft() === 'crossStitch' }),
      tool('tool.gradient', 'cmd.tool.gradient', 'gradient', [], { advanced: true, hidden: !ctl.props.gradientsEnabled, isEnabled: () => !!ctl.props.gradientsEnabled }),
    ],
    chart: [
      { id: 'chart.trim', labelKey: 'cmd.chart.trim', group: 'chart', isEnabled: canEdit, disabledReasonKey: blocked, run: () => void trimEdges(ctl) },
      {
        id: 'chart.cropToSelection', labelKey: 'cmd.chart.cropToSelection', group: 'chart', contexts: ['selection'],
        isEnabled: () => canEdit() && hasSelection(), disabledReasonKey: needsSelection, run: () => void cropToSelection(ctl),
      },
      {
        id: 'chart.addRowsColumns', labelKey: 'cmd.chart.addRowsColumns', group: 'chart', isEnabled: canEdit, disabledReasonKey: blocked,
        run: () => requestAddRowsColumns(ctl),
      },
      addLineAt('chart.addRowTop', 'cmd.chart.addRowTop', 'row', false),
      addLineAt('chart.addRowBottom', 'cmd.chart.addRowBottom', 'row', true),
      addLineAt('chart.addColLeft', 'cmd.chart.addColLeft', 'col', false),
      addLineAt('chart.addColRight', 'cmd.chart.addColRight', 'col', true),
      insertHere('chart.insertRowAbove', 'cmd.chart.insertRowAbove', 'row', 'above'),
      insertHere('chart.insertRowBelow', 'cmd.chart.insertRowBelow', 'row', 'below'),
      insertHere('chart.insertColLeft', 'cmd.chart.insertColLeft', 'col', 'left'),
      insertHere('chart.insertColRight', 'cmd.chart.insertColRight', 'col', 'right'),
      deleteBySelection('chart.deleteRow', 'cmd.chart.deleteRow', 'row'),
      deleteBySelection('chart.deleteCol', 'cmd.chart.deleteCol', 'col'),
      deleteHere('chart.deleteRowHere', 'cmd.chart.deleteRowHere', 'row'),
      deleteHere('chart.deleteColHere', 'cmd.chart.deleteColHere', 'col'),
      selectLineCommand('chart.selectRow', 'cmd.chart.selectRow', 'row'),
      selectLineCommand('chart.selectCol', 'cmd.chart.selectCol', 'col'),
      {
        id: 'color.selectAll', labelKey: 'cmd.color.selectAll', group: 'palette', contexts: ['swatch'],
        run: (args) => {
          const k = typeof args?.key === 'number' ? args.key : s().focusedSwatch ?? s().colorOpenKey ?? s().currentKey;
          selectAllOfColor(ctl, k);
        },
      },
    ],
  };
}
