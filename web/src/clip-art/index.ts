// Clip art: the catalogue and its queries, the user's favourites and recent
// drawings, rasterising, and turning a picture into a stamp in a worker.
export * from './catalogue';
export { silhouetteSvg } from './silhouette';
export { rasterizeClipArt, rasterSize, RASTER_FAILED, NO_2D_CONTEXT } from './rasterize';
export { clipArtPrefs, clipArtPrefsFor, parseClipArtPrefs, CLIP_ART_PREFS_FILE, type ClipArtPrefs, type ClipArtPrefsState } from './clip-art-prefs';
export { artLayout, STAMP_LIMIT, type ArtLayout } from './art-layout';
export { resolveArtColours, type ArtPaletteEntry, type ResolvedArtColour } from './art-colours';
export { artToChart, artToChartSteps, opaqueBounds, NO_OPAQUE_PIXELS, type ArtResult, type ArtTarget, type ArtOptions, type ArtColour, type ArtStats } from './art-to-chart';
export { clipArtConverter, CONVERSION_FAILED, CONVERTER_CLOSED, WORKER_UNAVAILABLE, type ArtConverter, type ArtWorker } from './art-converter';
export { GraphicImportError, importKindOf, conversionKindOf, type GraphicImportKind } from './import-errors';
export { cleanSvg, type CleanSvg } from './svg-clean';
export { readGraphicFile, extensionOf, GRAPHIC_ACCEPT, GRAPHIC_SIZE, MAX_GRAPHIC_BYTES } from './import-graphic';
