// Worker entry of the stamp builder: one request at a time, no state kept between them.
import { buildStamp } from './stamp-builder';
import type { StampWorkerAnswer, StampWorkerRequest } from './rasterizer';

const scope = self as unknown as {
  addEventListener(type: 'message', listener: (event: MessageEvent<StampWorkerRequest>) => void): void;
  postMessage(message: unknown, transfer: Transferable[]): void;
};

scope.addEventListener('message', (event) => {
  const { id, spec, ctx } = event.data;
  const result = buildStamp(spec, { ...ctx, outline: null });
  const cells = Uint16Array.from(result.stamp.cells);
  const answer: StampWorkerAnswer = { id, col: result.col, row: result.row, cols: result.stamp.cols, rows: result.stamp.rows, cells, missing: result.missing };
  if (result.warning) answer.warning = result.warning;
  scope.postMessage(answer, [cells.buffer]);
});
