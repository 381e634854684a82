/// <reference lib="webworker" />
/** The chart tools' worker: one job in, one answer out, no state kept between jobs. */
import { answerTransfers, runJob, type ChartToolAnswer, type ChartToolJob } from './jobs';

const scope = self as unknown as DedicatedWorkerGlobalScope;

scope.onmessage = (event: MessageEvent<ChartToolJob>) => {
  const job = event.data;
  const id = typeof job?.request?.id === 'number' ? job.request.id : -1;
  let answer: ChartToolAnswer;
  try {
    answer = runJob(job);
  } catch (err) {
    answer = { kind: 'error', id, message: err instanceof Error ? err.message : String(err) };
  }
  scope.postMessage(answer, answerTransfers(answer));
};
