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
