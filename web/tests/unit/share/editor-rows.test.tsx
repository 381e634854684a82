// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, describe, expect, it } from 'vitest';
import { instructionsCommands } from '../../../src/editor/commands/instructions-commands';
import { InstructionsPanel } from '../../../src/editor/panels/InstructionsPanel';
import { SidePanel } from '../../../src/editor/panels/SidePanel';
import type { EditorShareRecord, EditorShareSnapshot } from '../../../src/share';
import { chart, rig } from '../editor/harness';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root | null = null;
let host: HTMLDivElement | null = null;
afterEach(() => {
  act(() => root?.unmount());
  host?.remove();
  root = null;
});

function fakeShare(initial: EditorShareSnapshot) {
  let snapshot = initial;
  const listeners = new Set<() => void>();
  const chosen: number[] = [];
  const record: EditorShareRecord = {
    subscribe: (l) => (listeners.add(l), () => listeners.delete(l)),
    getSnapshot: () => snapshot,
    reply: async () => true,
    setResolved: async () => true,
    markSeen: () => undefined,
    sendUpdate: async () => true,
    manageTesters: () => undefined,
    followOnPhone: () => undefined,
    setCurrentRow: (i) => void chosen.push(i),
  };
  const set = (next: EditorShareSnapshot) => {
    snapshot = next;
    act(() => listeners.forEach((l) => l()));
  };
  return { record, chosen, set };
}

const note = (rowIndex: number, status: 'open' | 'resolved' = 'open') => ({
  id: `n${Math.random()}`, rowIndex, rowN: rowIndex + 1, cell: null, kind: null, body: 'b', who: '', at: 'x', status, replies: [], rowChanged: false, isNew: false,
});
const test = (notes: ReturnType<typeof note>[]) => ({ title: 'T', testers: 1, newCount: 0, checking: false, notes });

function render(share: EditorShareRecord, node: 'instructions' | 'side') {
  const pattern = chart({ cols: 4, rows: 3 });
  pattern.cells.fill(1);
  pattern.cells[0] = 2;
  const r = rig({ pattern, props: { instructionFormatDefault: undefined, share } });
  if (node === 'instructions') r.ctl.store.set({ instructionsOpen: true });
  host = document.createElement('div');
  document.body.append(host);
  root = createRoot(host);
  act(() =>
    root!.render(
      node === 'instructions' ? (
        <InstructionsPanel ctl={r.ctl} run={() => {}} enabled={() => true} />
      ) : (
        <SidePanel ctl={r.ctl} form="docked" run={() => {}} commandOf={() => undefined} enabled={() => true} compact={false} />
      ),
    ),
  );
  return { ...r, el: host, commands: instructionsCommands(r.ctl) };
}

const currentRow = (el: HTMLElement) => [...el.querySelectorAll('[role="option"]')].findIndex((o) => o.getAttribute('aria-selected') === 'true');

describe('sharing in the written rows', () => {
  it('puts a badge on rows with open tester notes', () => {
    const share = fakeShare({ enabled: true, test: test([note(1), note(1), note(2, 'resolved')]), follow: null });
    const p = render(share.record, 'instructions');
    const badges = [...p.el.querySelectorAll('[role="option"]')].map((o) => o.querySelector('.ql-share-badge')?.textContent ?? null);
    expect(badges).toEqual([null, '2 tester notes', null]);
  });

  it('keeps the current row the same here and on the phone', () => {
    const share = fakeShare({ enabled: true, test: null, follow: { current: null, done: new Set(), rev: 1 } });
    const p = render(share.record, 'instructions');
    act(() => void p.commands.find((c) => c.id === 'instructions.nextRow')!.run());
    expect(share.chosen).toEqual([currentRow(p.el)]);
    share.set({ enabled: true, test: null, follow: { current: 2, done: new Set(), rev: 2 } });
    expect(currentRow(p.el)).toBe(2);
    // A row outside the chart leaves the panel where it is.
    share.set({ enabled: true, test: null, follow: { current: 9, done: new Set(), rev: 3 } });
    expect(currentRow(p.el)).toBe(2);
  });

  it('opens the tester notes from the side panel while a test runs', () => {
    const share = fakeShare({ enabled: true, test: { ...test([note(0)]), newCount: 1 }, follow: null });
    const p = render(share.record, 'side');
    const pill = [...p.el.querySelectorAll('button')].find((b) => b.textContent === 'Tester notes · 1 new')!;
    act(() => pill.click());
    expect(p.el.querySelector('aside')?.getAttribute('data-view')).toBe('testerNotes');
    expect(p.el.querySelector('h2')?.textContent).toBe('Tester notes');
  });
});
