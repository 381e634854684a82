/**
 * Choosing the layer a paint tool paints on, and the hints shown when the
 * active layer cannot take stitches.
 */
import { addLayer, BACKGROUND_NAME, layerStackOf, paintRefusal, type ChartDocument, type Layer, type StitchLayer } from '../../core';

export type PaintHintReason = 'locked' | 'hidden' | 'text' | 'photo';

export interface PaintHint {
  reason: PaintHintReason;
  layerId: string;
  layerName: string;
  /** For a tracing photo: the nearest visible, unlocked stitch layer below, to draw on instead. */
  suggestion?: { id: string; name: string };
}

const isFreeStitch = (l: Layer | undefined): l is StitchLayer => !!l && l.kind === 'stitch' && !l.locked;

/**
 * Makes a stitch layer active for painting (adding "Background" when the chart
 * has no stitch layer) and answers the hint to show when painting is blocked.
 */
export function routePaintLayer(doc: ChartDocument, remembered: { lastPaintLayer: string | null }): PaintHint | null {
  const stack = layerStackOf(doc.pattern);
  if (!stack) return null;
  const active = doc.activeLayerId ? stack.get(doc.activeLayerId) : undefined;
  if (active?.kind === 'stitch') {
    remembered.lastPaintLayer = active.id;
  } else {
    const last = remembered.lastPaintLayer ? stack.get(remembered.lastPaintLayer) : undefined;
    let target: StitchLayer | undefined = isFreeStitch(last) ? last : undefined;
    for (let i = stack.layers.length - 1; !target && i >= 0; i--) {
      const l = stack.layers[i];
      if (isFreeStitch(l)) target = l;
    }
    if (target) doc.setActiveLayer(target.id);
    else if (!stack.layers.some((l) => l.kind === 'stitch')) doc.execute(addLayer({ name: BACKGROUND_NAME }));
  }
  return paintHintFor(doc);
}

/** The hint for the active layer, or null when it can take stitches (or the chart has a single layer). */
export function paintHintFor(doc: ChartDocument): PaintHint | null {
  const stack = layerStackOf(doc.pattern);
  if (!stack || stack.layers.length < 2) return null;
  const id = doc.activeLayerId;
  const layer = id ? stack.get(id) : undefined;
  const refusal = paintRefusal(layer);
  if (!refusal || !layer) return null;
  return hintOf(stack.layers, layer, refusal);
}

/** The hint for a layer the document refused to paint on. */
export function hintForRefusal(doc: ChartDocument, details: Record<string, unknown> | undefined): PaintHint | null {
  const stack = layerStackOf(doc.pattern);
  const id = typeof details?.layerId === 'string' ? details.layerId : null;
  const layer = stack && id ? stack.get(id) : undefined;
  if (!stack || !layer) return null;
  return hintOf(stack.layers, layer, paintRefusal(layer) ?? 'hidden');
}

function hintOf(layers: readonly Layer[], layer: Layer, refusal: string): PaintHint {
  const base = { layerId: layer.id, layerName: layer.name };
  if (refusal === 'locked') return { reason: 'locked', ...base };
  if (refusal === 'hidden') return { reason: 'hidden', ...base };
  if (refusal === 'text') return { reason: 'text', ...base };
  const at = layers.indexOf(layer);
  for (let i = at - 1; i >= 0; i--) {
    const l = layers[i]!;
    if (l.kind === 'stitch' && l.visible && !l.locked) return { reason: 'photo', ...base, suggestion: { id: l.id, name: l.name } };
  }
  return { reason: 'photo', ...base };
}

/** Forgets repeats: the same reason and layer are not shown again within the window. */
export class HintThrottle {
  private last: { key: string; at: number } | null = null;
  constructor(private readonly windowMs = 2000) {}
  allow(hint: PaintHint, now: number): boolean {
    const key = `${hint.reason}\u0000${hint.layerId}`;
    if (this.last && this.last.key === key && now - this.last.at < this.windowMs) return false;
    this.last = { key, at: now };
    return true;
  }
}
