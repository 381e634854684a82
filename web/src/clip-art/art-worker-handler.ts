/** What the clip-art worker answers to one request; kept apart from the worker's entry so it can be tested. */
import type { RgbaPicture } from '../photo';
import { artToChart, type ArtOptions, type ArtResult, type ArtTarget } from './art-to-chart';

export interface ArtRequest {
  id: number;
  image: RgbaPicture;
  target: ArtTarget;
  options: ArtOptions;
}

/** A refusal answers its own request with the refusal's text, so the other waiting requests go on. */
export type ArtAnswer = { id: number; result: ArtResult } | { id: number; error: string };

export function answerArtRequest(request: ArtRequest): { answer: ArtAnswer; transfer: Transferable[] } {
  try {
    const result = artToChart(request.image, request.target, request.options);
    return { answer: { id: request.id, result }, transfer: [result.cells.buffer] };
  } catch (error) {
    return { answer: { id: request.id, error: error instanceof Error ? error.message : String(error) }, transfer: [] };
  }
}
