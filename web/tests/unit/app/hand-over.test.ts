import { describe, expect, it } from 'vitest';
import { beginHandOver } from '../../../src/app/hand-over';
import { REOPEN_FILE } from '../../../src/app/reopen';
import type { OpenRequest } from '../../../src/core-record/core';
import { MemoryStorage } from '../helpers/memory-storage';

const NOW = 50_000_000;
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

/** A desktop whose pending requests and later events the test decides. */
function desktop(pending: OpenRequest[], fails = false) {
  let send: ((request: OpenRequest) => void) | null = null;
  const openRequests = {
    start: async (fn: (request: OpenRequest) => void) => {
      send = fn;
      if (fails) throw new Error('no hand-over');
      for (const request of pending) fn(request);
      return () => undefined;
    },
  };
  return { openRequests, send: (request: OpenRequest) => send!(request) };
}

function storageWith(list?: unknown): MemoryStorage {
  const storage = new MemoryStorage();
  if (list !== undefined) storage.files.set(`local:${REOPEN_FILE}`, JSON.stringify(list));
  return storage;
}

describe('the start-up hand-over', () => {
  it('hands requests that came before anyone listened on first, in order, then the rest as they come; a detached taker gets nothing more', async () => {
    const launch: OpenRequest = { kind: 'files', paths: ['/c/a.quillora'], source: 'launch' };
    const link: OpenRequest = { kind: 'link', url: 'quillora://open' };
    const { openRequests, send } = desktop([launch, link]);
    const handOver = beginHandOver({ openRequests, storage: storageWith() }, NOW);
    await handOver.listening;
    const later: OpenRequest = { kind: 'files', paths: ['/c/b.quillora'], source: 'second-instance' };
    send(later);
    const first: OpenRequest[] = [];
    const detach = handOver.attach((r) => first.push(r));
    expect(first).toEqual([launch, link, later]);
    const third: OpenRequest = { kind: 'files', paths: ['/c/c.quillora'], source: 'os-open' };
    send(third);
    expect(first).toEqual([launch, link, later, third]);
    detach();
    const fourth: OpenRequest = { kind: 'files', paths: ['/c/d.quillora'], source: 'os-open' };
    send(fourth);
    expect(first).toHaveLength(4);
    // The next taker (strict mode's second mount) gets what came while nobody listened, and only that.
    const second: OpenRequest[] = [];
    handOver.attach((r) => second.push(r));
    expect(second).toEqual([fourth]);
    expect(handOver.handedPaths()).toEqual(['/c/a.quillora', '/c/b.quillora', '/c/c.quillora', '/c/d.quillora']);
  });

  it.each([
    ['nothing handed over, no list', [], undefined, false, true],
    ['a link only', [{ kind: 'link', url: 'quillora://x' }], undefined, false, true],
    ['the hand-over failed, no list', [], undefined, true, true],
    ['a file at launch', [{ kind: 'files', paths: ['/c/a.quillora'], source: 'launch' }], undefined, false, false],
    ['a fresh reopen list', [], { at: NOW - 1000, paths: ['/c/b.quillora'] }, false, false],
    ['a stale reopen list', [], { at: NOW - 400_000, paths: ['/c/b.quillora'] }, false, true],
  ] as const)('with %s, nothing to open is %s once both reads are in', async (_name, pending, list, fails, expected) => {
    const { openRequests } = desktop([...pending] as OpenRequest[], fails);
    const handOver = beginHandOver({ openRequests, storage: storageWith(list) }, NOW);
    // Not before the reads have answered: the start tab would open over a chart still to come.
    expect(handOver.nothingToOpen()).toBe(false);
    await handOver.listening;
    await settle();
    expect(handOver.nothingToOpen()).toBe(expected);
  });

  it('answers the reopen list once and removes it from disk', async () => {
    const storage = storageWith({ at: NOW - 1000, paths: ['/c/b.quillora'] });
    const handOver = beginHandOver({ openRequests: desktop([]).openRequests, storage }, NOW);
    expect(await handOver.takeReopenList()).toEqual(['/c/b.quillora']);
    expect(await handOver.takeReopenList()).toEqual([]);
    expect(storage.files.has(`local:${REOPEN_FILE}`)).toBe(false);
  });
});
