/** Reading the squares a paint tool writes: the active layer's, or the chart's (with the colours kept under marks). */
import { layerStackOf, noStitchOf, type ChartDocument } from '../../core';

export function paintTargetReader(doc: ChartDocument): (index: number) => number {
  const pattern = doc.pattern;
  const stack = layerStackOf(pattern);
  if (stack) {
    const layer = doc.activeLayerId ? stack.get(doc.activeLayerId) : undefined;
    if (layer?.kind === 'stitch') {
      const cells = layer.cells;
      return (i) => cells[i]!;
    }
  }
  const cells = pattern.cells;
  const marks = noStitchOf(pattern);
  if (marks && marks.count() > 0) {
    const mask = marks.mask, under = marks.under;
    return (i) => (mask[i] ? under[i]! : cells[i]!);
  }
  return (i) => cells[i]!;
}
