import type { packedCellsKeeperOf } from '../../../src/core';

type Keeper = NonNullable<ReturnType<typeof packedCellsKeeperOf>>;

/**
 * Watches the work a save or recovery copy leaves to its own task: the chart's bands still due
 * when its snapshot packs a list (`inCopy()`), and the steps each flush of the time-lapse
 * recorder adds (`flushed`) — none when the edit was compared before.
 */
export function watchCopyTask(keeper: Keeper, recorder: { flush(): void; readonly current: { readonly steps: readonly unknown[] } }) {
  let inCopy = 0;
  const packedOf = keeper.packedOf.bind(keeper);
  keeper.packedOf = (cells) => ((inCopy += keeper.bandsDue(cells)), packedOf(cells));
  const flushed: number[] = [];
  const flush = recorder.flush.bind(recorder);
  recorder.flush = () => {
    const before = recorder.current.steps.length;
    flush();
    flushed.push(recorder.current.steps.length - before);
  };
  return { inCopy: () => inCopy, flushed };
}
