// Following the share store from a view, and running its operations with a
// busy flag and the problem's message.
import { useCallback, useState, useSyncExternalStore } from 'react';
import type { Core } from '../core-record/core';
import { problemTextKey, type ShareProblem, type ShareResult, type ShareStore } from '../share';

export function useShareVersion(store: ShareStore): number {
  return useSyncExternalStore(
    (listener) => store.subscribe(listener),
    () => store.version,
  );
}

export function problemText(core: Pick<Core, 't'>, problem: ShareProblem): string {
  return core.t(problemTextKey(problem));
}

export interface Runner {
  /** The name of the operation running now, or null. */
  busy: string | null;
  problem: ShareProblem | null;
  run<T>(name: string, operation: () => Promise<ShareResult<T>>): Promise<ShareResult<T> | null>;
  clear(): void;
}

export function useRunner(): Runner {
  const [busy, setBusy] = useState<string | null>(null);
  const [problem, setProblem] = useState<ShareProblem | null>(null);
  const run = useCallback(async <T,>(name: string, operation: () => Promise<ShareResult<T>>) => {
    setBusy(name);
    setProblem(null);
    try {
      const result = await operation();
      if (!result.ok) setProblem(result.problem);
      return result;
    } finally {
      setBusy(null);
    }
  }, []);
  return { busy, problem, run, clear: useCallback(() => setProblem(null), []) };
}
