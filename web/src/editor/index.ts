/** The chart editor: UI store, controller, canvas gestures, painting tools and the editor component the host mounts. */
export * from './ui-store';
export * from './host';
export * from './canvas/session';
export * from './canvas/stroke-collector';
export * from './paint-colors';
export * from './canvas/paint-layer';
export { sourceOf, type EditorRenderer } from './canvas/renderer-link';
export * from './canvas/controller';
export { EDITOR_TOOLS, ToolRegistry } from './tools/registry';
export type { SquareAction, ToolBinding, ToolHost, ToolUnit } from './tools/tool-host';
export * from './canvas/gestures';
export * from './canvas/context-menu';
export { startStroke, paintAtSquare, snapLineEnd, applyStrokeSquares, type StrokeMode } from './tools/stroke';
export { fillAt, fillSquares, startFill, MARKED_BASE } from './tools/fill';
export { pickAt, startPick } from './tools/pick';
export { useUiState, useDocumentRevision, VIEW_THROTTLE_MS } from './react-bindings';
export { ChartEditor, canvasKey, type ChartEditorProps } from './ChartEditor';
export { editorCommands, type EditorCommandHost } from './commands/editor-commands';
export { colorTarget } from './commands/command-args';
export { bindEditorCommands, runEditorCommand, type EditorRegistry } from './commands/command-binding';
export * from './layout';
export { railEntries, railFocusStep, RAIL_HINTS, type RailEntry } from './panels/tool-rail';
export { historyRows, type HistoryRow } from './panels/history-list';
export { ToolRail, TOOLTIP_DELAY_MS } from './panels/ToolRail';
export { HistoryPanel } from './panels/HistoryPanel';
export { SidePanel } from './panels/SidePanel';
export { floatOf, pieceOf, MoveFloat, PieceFloat, EditorFloat, PIECE_HISTORY_STEPS, type PieceTransform, type Orientation } from './tools/floats';
export {
  combineSelection, startSelect, selectAllCells, deselect, invertTheSelection, selectAllOfColor, selectLine, fillSelection, fillSelectionWithNewColor,
  transform, nudge, type SelectMode,
} from './tools/selection';
export {
  copy, cut, clearSelectionContents, pasteArea, reopenLayerAsPiece, reopenActiveLayer, reopenRefusalKey, bringBackRemoved, undoFloatStep,
  startFloatingPiece, beginTurn, turnTo, endTurn, cancelTurn, nudgeTurn, setPieceAngle, movePieceTo,
} from './tools/pieces';
export { shapeCells, SHAPE_KINDS, type ShapeKind, type ShapeOptions } from './tools/shapes';
export { quadrantOf, addBackstitchLines, eraseBackstitchAt, endBackstitchChain, clearFractionalCells } from './tools/stitches';
export {
  NO_STITCH_MODES, NO_STITCH_SIZES, noStitchArea, noStitchCount, markSelectionNoStitch, markOutsideSelectionNoStitch, clearColorsUnderMarks,
  markBlankSquares, blankSquaresCount, type NoStitchMode,
} from './tools/no-stitch';
export {
  resizeChart, splitChange, trimEdges, cropToSelection, requestAddRowsColumns, previewMargins, cancelAddRowsColumns, confirmAddRowsColumns,
  marginsProblem, insertLine, insertRoom, requestInsertLine, confirmInsertLine, cancelInsertLine, deleteLine, setTitle, setMetaFields, setCraft,
  setInstructionSetting, setUnits, setFabric, setRowNumbering, pendingInsert, type Anchor, type Margins, type LineKind, type LineEdge, type InsertRequest,
} from './tools/chart-size';
export {
  startOutline, editOutlineLayer, updateOutline, applyOutline, cancelOutline, updateOutlineLayerNow, planOutline, unevenBand, draftOf,
  type OutlineDraft,
} from './tools/outline';
export * from './panels/tool-options';
export * from './panels/selection-panel';
export * from './panels/piece-facts';
export { countShapes, reviewOutline, clampThickness, MAX_COUNTED_SHAPES, type OutlineReview } from './panels/outline-panel';
export { draftStillFits } from './tools/outline';
export { ToolOptions } from './panels/ToolOptions';
export { SelectionPanel } from './panels/SelectionPanel';
export { PiecePanel } from './panels/PiecePanel';
export { OutlinePanel } from './panels/OutlinePanel';
export { piecesOf, documentPieces, renamePiece, pieceHolds, type PiecesAnswer } from './no-stitch-pieces';
