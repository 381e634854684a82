/** The renderer calls the editor makes, and the source it hands over. */
import { layerStackOf, noStitchOf, type ChartDocument, type Pattern } from '../../core';
import { renderSourceOf, type ChartRenderer, type RenderSource } from '../../render';

/** The part of the chart renderer the editor drives; tests give a stand-in. */
export type EditorRenderer = Pick<
  ChartRenderer,
  | 'setSource' | 'invalidate' | 'invalidatePalette' | 'setMode' | 'setDisplay' | 'getViewport' | 'panBy' | 'zoomAt' | 'setZoom'
  | 'zoomToFit' | 'zoomToSelection' | 'zoom100' | 'cellScreenSize' | 'visibleRange' | 'cellAtClientPoint' | 'clientRectForCell'
  | 'setSelection' | 'setHighlight' | 'flashColor' | 'setSpotlight' | 'getSpotlightJoinCount' | 'setStroke' | 'setCellCursor'
  | 'setHover' | 'getZoomLimits' | 'resize' | 'setInsertionPreview' | 'setGhost' | 'setViewport' | 'setC2C' | 'setLineHighlight'
> &
  Partial<Pick<ChartRenderer, 'setMarginPreview' | 'zoomToMarginPreview' | 'setBackstitchPreview' | 'setLatticeSnap' | 'setColorLens'>> &
  Partial<Pick<ChartRenderer, 'setProgress' | 'setPieceTags' | 'setPiece' | 'refreshClientRect'>>;

/** The chart as the renderer reads it: the squares array is shared, marks come from the live no-stitch record. */
export function sourceOf(pattern: Pattern): RenderSource {
  const marks = noStitchOf(pattern);
  return renderSourceOf(pattern, marks && marks.count() > 0 ? { noStitch: { mask: marks.mask, under: marks.under } } : {});
}

export const layerCount = (pattern: Pattern): number => layerStackOf(pattern)?.layers.length ?? 1;
