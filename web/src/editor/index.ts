/** The chart editor: UI store, controller, canvas gestures, painting tools and the editor component the host mounts. */
export * from './ui-store';
export * from './host';
export * from './session';
export * from './stroke-collector';
export * from './fill-region';
export * from './paint-colors';
export * from './paint-layer';
export { sourceOf, CountCache, type EditorRenderer } from './renderer-link';
export * from './controller';
export * from './gestures';
export * from './context-menu';
export { startStroke, paintAtSquare, snapLineEnd, applyStrokeSquares, type StrokeMode } from './tools/stroke';
export { fillAt, fillSquares, startFill, MARKED_BASE } from './tools/fill';
export { pickAt, startPick } from './tools/pick';
export { useUiState, useDocumentRevision, VIEW_THROTTLE_MS } from './react-bindings';
export { ChartEditor, canvasKey, type ChartEditorProps } from './ChartEditor';
export { editorCommands, colorTarget, type EditorCommandHost } from './commands';
export { bindEditorCommands, runEditorCommand, type EditorRegistry } from './command-binding';
export * from './layout';
export { railEntries, railFocusStep, RAIL_HINTS, type RailEntry } from './tool-rail';
export { historyRows, type HistoryRow } from './history-list';
export { ToolRail, TOOLTIP_DELAY_MS } from './ToolRail';
export { HistoryPanel } from './HistoryPanel';
export { SidePanel } from './SidePanel';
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
export * from './tool-options';
export * from './selection-panel';
export * from './piece-facts';
export { countShapes, reviewOutline, clampThickness, MAX_COUNTED_SHAPES, type OutlineReview } from './outline-panel';
export { draftStillFits } from './tools/outline';
export { ToolOptions } from './ToolOptions';
export { SelectionPanel } from './SelectionPanel';
export { PiecePanel } from './PiecePanel';
export { OutlinePanel } from './OutlinePanel';
export { piecesOf, documentPieces, renamePiece, pieceHolds, type PiecesAnswer } from './no-stitch-pieces';
