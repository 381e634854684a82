/**
 * The bring-in flow's reading client: the chart reader's client, renewed
 * after its worker stops, so that reads posted later are still answered.
 * Jobs count from 1 for the life of this client, across renewals.
 */
import { ChartReadClient, WORKER_STOPPED, type ChartReadOptions, type ChartReadResult, type ChartReadWorker, type ReadStage } from '../chart-reader';

export interface ChartReader {
  read(rgba: Uint8Array | Uint8ClampedArray, width: number, height: number, options?: ChartReadOptions, onProgress?: (stage: ReadStage, fraction: number) => void): { job: number; done: Promise<ChartReadResult> };
  cancel(job: number): void;
  terminate(): void;
}

export function chartReadClient(createWorker?: (() => ChartReadWorker | null) | null): ChartReader {
  const make = () => (createWorker === undefined ? new ChartReadClient() : new ChartReadClient(createWorker));
  let client = make();
  let nextJob = 0;
  let ended = false;
  const jobs = new Map<number, { client: ChartReadClient; job: number }>();

  const renew = (stopped: ChartReadClient) => {
    if (stopped !== client || ended) return;
    stopped.terminate();
    client = make();
  };

  return {
    read(rgba, width, height, options = {}, onProgress) {
      const job = ++nextJob;
      const inner = client;
      const posted = inner.read(rgba, width, height, options, onProgress);
      jobs.set(job, { client: inner, job: posted.job });
      const done = posted.done.then(
        (result) => { jobs.delete(job); return result; },
        (error: unknown) => {
          jobs.delete(job);
          if (error instanceof Error && error.message === WORKER_STOPPED) renew(inner);
          throw error;
        },
      );
      return { job, done };
    },
    cancel(job) {
      const at = jobs.get(job);
      if (at) at.client.cancel(at.job);
    },
    terminate() {
      ended = true;
      client.terminate();
    },
  };
}
