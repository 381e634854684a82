// The colour step's picture for the garments that are shown put together from
// their drafted piece charts: the whole garment, as it would be made now.
import { useMemo } from 'react';
import type { DraftedGarment, GarmentInput } from '../garment';
import { buildGarmentScene, type PieceCharts } from '../garment/scene';
import { ScenePicture } from './ScenePicture';

const ASSEMBLED = new Set(['varsity-jacket-mens', 'varsity-jacket-womens', 'cardigan-womens', 'cardigan-mens-hood', 'zip-hood-hoodie']);
export const PREVIEW_SIZE = { width: 700, height: 600 } as const;
/** The preview keeps 4 % of its size clear around the garment. */
export const PREVIEW_MARGIN = 0.04;

export const showsAssembled = (engineId: string): boolean => ASSEMBLED.has(engineId);

/** The drafted charts by piece id, and the scene they make. */
export function assembledScene(engineId: string, request: GarmentInput, drafted: DraftedGarment) {
  const charts: Record<string, DraftedGarment['patterns']['pieces'][number]['pattern']> = {};
  for (const { piece, pattern } of drafted.patterns.pieces) charts[piece.id] = pattern;
  const answer = buildGarmentScene({ garmentId: engineId, size: request.size, input: { ...request, chartOrientation: 'asWorn' } }, charts);
  return answer ? { scene: answer.scene, charts: charts as PieceCharts } : null;
}

export interface AssembledPreviewProps {
  engineId: string;
  request: GarmentInput;
  drafted: DraftedGarment;
  view: 'front' | 'back';
  label: string;
}

export function AssembledPreview({ engineId, request, drafted, view, label }: AssembledPreviewProps) {
  const built = useMemo(() => assembledScene(engineId, request, drafted), [engineId, request, drafted]);
  const options = useMemo(() => ({ view, margin: PREVIEW_MARGIN }), [view]);
  if (!built) return null;
  return (
    <figure className="ql-pm-picture ql-pm-assembled">
      <ScenePicture scene={built.scene} charts={built.charts} width={PREVIEW_SIZE.width} height={PREVIEW_SIZE.height} options={options} label={label} />
    </figure>
  );
}
