/** A pasted or dropped picture: a printed chart to bring in, or a picture for a new chart. */
import { readChartPicture } from '../chart-reader';
import type { Core } from '../core-record/core';
import { decodePhoto } from '../photo';
import { chartOrPicture, QUICK_TEST_SIZE, type ChartSource } from './sources';

export type PastedAnswer = { kind: 'chart'; source: ChartSource } | { kind: 'picture' } | { kind: 'cancel' };

export async function pastedChartOrPicture(core: Pick<Core, 'overlays'>, file: File): Promise<PastedAnswer> {
  let bytes: Uint8Array;
  try {
    bytes = new Uint8Array(await file.arrayBuffer());
  } catch {
    return { kind: 'picture' };
  }
  const answer = await chartOrPicture({ type: file.type, name: file.name, bytes }, {
    decode: async (data, name) => (await decodePhoto(data, name, { workMaxSide: QUICK_TEST_SIZE, displayMaxSide: 1 })).image,
    read: (rgba, width, height) => readChartPicture(rgba, width, height, { source: 'photo' }),
    ask: (name) => core.overlays.askChartOrPicture(name),
  });
  if (answer === 'chart') return { kind: 'chart', source: { kind: 'photo', name: file.name, bytes } };
  return { kind: answer };
}
