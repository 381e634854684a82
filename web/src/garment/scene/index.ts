// The assembled garment: its scene built from a set's piece charts, and the scene painted as a picture.
export * from './model';
export { buildGarmentScene } from './build';
export { renderGarmentScene, layoutViews, pieceAt, viewsToDraw, SCENE_GAP, SCENE_MARGIN, MAX_SCENE_PIXELS, type RenderView, type SceneRender, type SceneRenderOptions, type ViewPlacement } from './render';
export { belongsToSet, cellsMatchGrid, pieceRecordOf, redraftSet, setKeyOf, setPieceList, setRefOf, settingsOutOfRange, type GarmentSetRef, type PieceRecord, type SetPiece } from './set-ref';
