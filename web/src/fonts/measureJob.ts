// One measuring request as the worker runs it: font bytes in, facts or the
// failure's text out.
import { measureFace, type FontMeasure } from './measureFont';
import { openOutlineFont } from './outlineFont';

export interface MeasureRequest {
  id: number;
  bytes: ArrayBuffer;
}

export type MeasureAnswer = { id: number; facts: FontMeasure } | { id: number; error: string };

export const MEASURE_ERROR_CHARS = 160;
export const UNREADABLE = 'unreadable';

export function runMeasureJob(request: MeasureRequest): MeasureAnswer {
  try {
    const face = openOutlineFont(new Uint8Array(request.bytes), { id: 'measure' });
    return { id: request.id, facts: measureFace(face) };
  } catch (failure) {
    const message = failure instanceof Error ? failure.message : typeof failure === 'string' ? failure : '';
    return { id: request.id, error: message ? message.slice(0, MEASURE_ERROR_CHARS) : UNREADABLE };
  }
}
